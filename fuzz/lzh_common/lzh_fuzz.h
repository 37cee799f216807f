// What the LZH fuzz targets share: memory source, discarding sink, and the input layout of the
// decoder targets (1 selector byte, 3 bytes of original size, then the packed stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lzh/codec.h"
#include "lzh/io.h"

namespace lzh_fuzz {

class MemorySource : public lzh::ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    size_t n = count < size_ - pos_ ? count : size_ - pos_;
    if (n > 0) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return static_cast<int32_t>(n);
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Counts what it is given; the decoders must never hand out more than the stated size.
class CountingSink : public lzh::ByteSink {
 public:
  bool Write(const uint8_t*, uint32_t count) override {
    total += count;
    return true;
  }
  uint64_t total = 0;
};

// Decodes the input with one of the given methods; traps when more comes out than was stated.
inline void FuzzDecode(const lzh::Method* methods, size_t methodCount, const uint8_t* data,
                       size_t size) {
  if (size < 4) return;
  lzh::Method method = methods[data[0] % methodCount];
  // Up to 1 MB of output keeps each run short.
  uint32_t originalSize = (data[1] | data[2] << 8 | (data[3] & 0x0F) << 16) & 0xFFFFF;
  MemorySource source(data + 4, size - 4);
  CountingSink sink;
  uint16_t crc = 0;
  lzh::DecodeStatus status =
      lzh::Decode(method, source, static_cast<uint32_t>(size - 4), originalSize, sink, crc);
  if (sink.total > originalSize) __builtin_trap();
  if (status == lzh::DecodeStatus::kOk && sink.total != originalSize) __builtin_trap();
}

}  // namespace lzh_fuzz
