// -lz5- (LArc): byte-aligned LZSS over a 4 KB window. A flag byte governs the next eight items,
// lowest bit first: 1 is a literal byte, 0 a match of two bytes holding a 12-bit absolute window
// index and a 4-bit length.
#include <cstring>

#include "lzh/decode_internal.h"

namespace lzh {

// LArc does not start from spaces alone: runs of every byte value, both byte ramps and a stretch
// of zeros come first, so short files of such data compress from the first byte. Streams may
// copy from any of it, so it has to be exact.
void FillLz5Dictionary(uint8_t* ring) {
  uint8_t* p = ring;
  for (unsigned value = 0; value < 256; ++value, p += 13)
    std::memset(p, static_cast<int>(value), 13);
  for (unsigned value = 0; value < 256; ++value) *p++ = static_cast<uint8_t>(value);
  for (unsigned value = 0; value < 256; ++value) *p++ = static_cast<uint8_t>(255 - value);
  std::memset(p, 0, 128);
  p += 128;
  std::memset(p, ' ', 128 - 18);
  p += 128 - 18;
  std::memset(p, 0, 18);  // where output starts: LArc never filled it
}

DecodeStatus DecodeLz5(BitReader& in, OutputWindow& out, unsigned /*windowBits*/) {
  while (out.Left() > 0) {
    unsigned flags = in.Read(8);
    for (unsigned item = 0; item < 8 && out.Left() > 0; ++item, flags >>= 1) {
      if (flags & 1) {
        out.Put(static_cast<uint8_t>(in.Read(8)));
      } else {
        uint32_t low = in.Read(8);
        uint32_t high = in.Read(8);
        uint32_t at = low | (high & 0xF0) << 4;
        uint32_t length = (high & 0x0F) + 3;
        out.Copy((out.Position() - at) & out.Mask(), length);
      }
      if (in.Overrun()) return DecodeStatus::kTruncated;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace lzh
