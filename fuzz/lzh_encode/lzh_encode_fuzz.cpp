// Fuzzes the encoders by round trip: whatever goes in must come out of the decoder byte for
// byte, with the CRC and the sizes the encoder reported. The first byte picks the method and
// how far the rest is stretched, so that short inputs also reach the long ones' paths: blocks
// cut at their symbol limit, matches across the parser's segments and the window's wrap.
#include <cstdint>
#include <vector>

#include "../lzh_common/lzh_fuzz.h"
#include "lzh/codec.h"
#include "lzh/crc16.h"

namespace {

class VectorSink final : public lzh::ByteSink {
 public:
  bool Write(const uint8_t* buffer, uint32_t count) override {
    bytes.insert(bytes.end(), buffer, buffer + count);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// The input repeated to about target bytes, each copy with a few bytes changed, so that the
// copies match each other in long runs that break now and then.
std::vector<uint8_t> Stretch(const uint8_t* data, size_t size, size_t target) {
  std::vector<uint8_t> out(data, data + size);
  if (size == 0) return out;
  for (uint32_t copy = 1; out.size() < target; ++copy) {
    const size_t start = out.size();
    out.insert(out.end(), data, data + size);
    out[start + (copy * 2654435761u) % size] ^= static_cast<uint8_t>(copy);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const lzh::Method kMethods[] = {lzh::Method::kLh5, lzh::Method::kLh6, lzh::Method::kLh7,
                                         lzh::Method::kLh0};
  const lzh::Method method = kMethods[data[0] & 3];
  // Most inputs as they are; the stretched ones, up to 70 KB, reach past the parser's 32 KB
  // segments and the 64 KB window of -lh7- but take a hundred times as long.
  static const size_t kTargets[] = {0, 0, 0, 0, 0, 3000, 12000, 70000};
  const std::vector<uint8_t> input = Stretch(data + 1, size - 1, kTargets[data[0] >> 2 & 7]);

  lzh_fuzz::MemorySource source(input.data(), input.size());
  VectorSink packed;
  const lzh::EncodeResult encoded = lzh::Encode(method, source, packed);
  if (!encoded.ok) __builtin_trap();  // nothing here can fail to read or write
  if (encoded.originalSize != input.size() || encoded.packedSize != packed.bytes.size())
    __builtin_trap();
  if (encoded.crc != lzh::Crc16(0, input.data(), input.size())) __builtin_trap();

  lzh_fuzz::MemorySource stream(packed.bytes.data(), packed.bytes.size());
  VectorSink unpacked;
  uint16_t crc = 0;
  const lzh::DecodeStatus status =
      lzh::Decode(method, stream, encoded.packedSize, encoded.originalSize, unpacked, crc);
  if (status != lzh::DecodeStatus::kOk || crc != encoded.crc || unpacked.bytes != input)
    __builtin_trap();
  return 0;
}
