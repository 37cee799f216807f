// Fuzzes -lh4- to -lh7-: static Huffman blocks over every window size.
#include "../lzh_common/lzh_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const lzh::Method kMethods[] = {lzh::Method::kLh5, lzh::Method::kLh6, lzh::Method::kLh7,
                                         lzh::Method::kLh4};
  lzh_fuzz::FuzzDecode(kMethods, sizeof kMethods / sizeof kMethods[0], data, size);
  return 0;
}
