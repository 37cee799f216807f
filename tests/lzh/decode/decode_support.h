// Byte sources and sinks over memory, and file helpers, for the read-side tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "lzh/io.h"
#include "lzh_corpus.h"

namespace lzh_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using zp_test::LzhCorpusPath;

// Serves the bytes at most `chunk` at a time, so that short reads are exercised too.
class MemorySource : public lzh::ByteSource {
 public:
  explicit MemorySource(const Bytes& data, uint32_t chunk = 0xFFFFFFFF)
      : data_(data), chunk_(chunk) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    size_t n = std::min<size_t>({count, chunk_, data_.size() - pos_});
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<int32_t>(n);
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = std::min(pos, data_.size()); }

 private:
  const Bytes& data_;
  uint32_t chunk_;
  size_t pos_ = 0;
};

class FailingSource : public lzh::ByteSource {
 public:
  int32_t Read(uint8_t*, uint32_t) override { return -1; }
};

class VectorSink : public lzh::ByteSink {
 public:
  bool Write(const uint8_t* buffer, uint32_t count) override {
    if (failAfter_ >= 0 && static_cast<int64_t>(data.size()) + count > failAfter_) return false;
    data.insert(data.end(), buffer, buffer + count);
    largestWrite = std::max(largestWrite, count);
    return true;
  }
  Bytes data;
  uint32_t largestWrite = 0;
  int64_t failAfter_ = -1;  // refuse a write that would pass this many bytes
};

struct DecodeResult {
  lzh::DecodeStatus status;
  uint16_t crc;
  Bytes data;
};

inline DecodeResult DecodeBytes(std::string_view method, const Bytes& packed, uint32_t originalSize,
                                uint32_t chunk = 0xFFFFFFFF) {
  MemorySource source(packed, chunk);
  VectorSink sink;
  DecodeResult result{};
  result.status = lzh::Decode(lzh::MethodFromId(method), source,
                              static_cast<uint32_t>(packed.size()), originalSize, sink, result.crc);
  result.data = std::move(sink.data);
  return result;
}

// Bits most significant first, as the -lh5- family and -lzs- read them.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
    return *this;
  }
  Bytes Finish(size_t zeroBytes = 0) const {
    Bytes out = bytes_;
    out.insert(out.end(), zeroBytes, 0);
    return out;
  }

 private:
  Bytes bytes_;
  size_t used_ = 0;
};

std::string Sha256Hex(const Bytes& data);

// The same pseudo-random numbers on every run, for tables of random cases.
inline uint32_t NextRandom(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

}  // namespace lzh_test
