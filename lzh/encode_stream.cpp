// Encode: -lh0- stores, -lh5-/-lh6-/-lh7- parse the input into literals and matches.
#include <algorithm>
#include <cstdint>

#include "lzh/codec.h"
#include "lzh/crc16.h"
#include "lzh/encode_internal.h"
#include "lzh/encode_optimal.h"

namespace lzh {

namespace {

EncodeResult Store(ByteSource& source, ByteSink& sink) {
  EncodeResult result;
  uint8_t buffer[16384];
  for (;;) {
    int32_t got = source.Read(buffer, sizeof buffer);
    if (got < 0) return {};
    if (got == 0) break;
    uint32_t n = static_cast<uint32_t>(got);
    if (!sink.Write(buffer, n)) return {};
    result.crc = Crc16(result.crc, buffer, n);
    result.originalSize += n;
  }
  result.packedSize = result.originalSize;
  result.ok = true;
  return result;
}

// The parser counts positions in 32 bits, so an input of more than kPart bytes is parsed a
// part at a time into one stream of blocks: only the matches that would reach back across a
// seam are lost.
constexpr uint32_t kPart = uint32_t{1} << 31;

// The input a part at a time, its size and its CRC.
class Parts final : public ByteSource {
 public:
  explicit Parts(ByteSource& source) : source_(source) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    if (count > left_) count = left_;
    if (count == 0) return 0;
    int32_t got = source_.Read(buffer, count);
    if (got <= 0) {
      ended_ = true;
      return got;
    }
    auto n = static_cast<uint32_t>(got);
    left_ -= n;
    size_ += n;
    crc_ = Crc16(crc_, buffer, n);
    return got;
  }
  // Starts the next part; false once the input has ended.
  bool Next() {
    if (ended_) return false;
    left_ = kPart;
    return true;
  }
  uint64_t size() const { return size_; }
  uint16_t crc() const { return crc_; }

 private:
  ByteSource& source_;
  uint32_t left_ = 0;
  uint64_t size_ = 0;
  uint16_t crc_ = 0;
  bool ended_ = false;
};

bool Compress(const encode::Shape& shape, ByteSource& source, ByteSink& sink,
              EncodeResult& result) {
  encode::BitWriter out(sink);
  Parts input(source);
  while (input.Next()) {
    if (!encode::ParseOptimally(shape, input, out)) return false;
  }
  out.Finish();
  if (out.failed()) return false;
  result.originalSize = input.size();
  result.packedSize = out.bytesWritten();
  result.crc = input.crc();
  return true;
}

}  // namespace

EncodeResult Encode(Method method, ByteSource& source, ByteSink& sink) {
  static constexpr encode::Shape kLh5{13, 14, 4};
  static constexpr encode::Shape kLh6{15, 16, 5};
  static constexpr encode::Shape kLh7{16, 17, 5};
  const encode::Shape* shape = nullptr;
  switch (method) {
    case Method::kLh0:
      return Store(source, sink);
    case Method::kLh5:
      shape = &kLh5;
      break;
    case Method::kLh6:
      shape = &kLh6;
      break;
    case Method::kLh7:
      shape = &kLh7;
      break;
    default:
      return {};
  }
  EncodeResult result;
  result.ok = Compress(*shape, source, sink, result);
  if (!result.ok) return {};
  return result;
}

}  // namespace lzh
