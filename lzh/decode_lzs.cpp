// -lzs- (LArc): LZSS over a 2 KB window. A 1 bit introduces a literal byte, a 0 bit a match of
// an 11-bit absolute window index and a 4-bit length.
#include "lzh/decode_internal.h"

namespace lzh {

DecodeStatus DecodeLzs(BitReader& in, OutputWindow& out, unsigned /*windowBits*/) {
  while (out.Left() > 0) {
    if (in.Read(1)) {
      out.Put(static_cast<uint8_t>(in.Read(8)));
    } else {
      uint32_t at = in.Read(11);
      uint32_t length = in.Read(4) + 2;
      out.Copy((out.Position() - at) & out.Mask(), length);
    }
    if (in.Overrun()) return DecodeStatus::kTruncated;
  }
  return DecodeStatus::kOk;
}

}  // namespace lzh
