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
    if (n > UINT32_MAX - result.originalSize) return {};
    if (!sink.Write(buffer, n)) return {};
    result.crc = Crc16(result.crc, buffer, n);
    result.originalSize += n;
  }
  result.packedSize = result.originalSize;
  result.ok = true;
  return result;
}

bool Compress(const encode::Shape& shape, ByteSource& source, ByteSink& sink,
              EncodeResult& result) {
  encode::BitWriter out(sink);
  uint32_t size = 0;
  uint16_t crc = 0;
  if (!encode::ParseOptimally(shape, source, out, size, crc)) return false;
  out.Finish();
  if (out.failed()) return false;
  result.originalSize = size;
  result.packedSize = out.bytesWritten();
  result.crc = crc;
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
