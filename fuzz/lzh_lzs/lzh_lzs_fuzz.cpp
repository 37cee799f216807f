// Fuzzes -lzs-: LArc's bit-stream LZSS.
#include "../lzh_common/lzh_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const lzh::Method kMethods[] = {lzh::Method::kLzs};
  // The element count comes out as 1, leaving kLzs as the only method on offer.
  lzh_fuzz::FuzzDecode(kMethods, sizeof kMethods / sizeof kMethods[0], data, size);
  return 0;
}
