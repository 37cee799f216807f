// 64-bit division for the few places that need it. Debian's 32-bit libgcc is code for a 32-bit
// segment and cannot be linked here. Written on 32-bit halves, shift and subtract, so that none
// of these calls another.
#include <cstdint>

extern "C" {

namespace {
uint64_t DivMod(uint64_t n, uint64_t d, uint64_t* rem) {
  uint64_t q = 0, r = 0;
  if (d == 0) {
    if (rem != nullptr) *rem = 0;
    return 0;
  }
  for (int i = 63; i >= 0; --i) {
    r = (r << 1) | ((n >> i) & 1u);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << i;
    }
  }
  if (rem != nullptr) *rem = r;
  return q;
}
}  // namespace

uint64_t __udivdi3(uint64_t n, uint64_t d) {
  return DivMod(n, d, nullptr);
}
uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  DivMod(n, d, &r);
  return r;
}
int64_t __divdi3(int64_t n, int64_t d) {
  bool neg = (n < 0) != (d < 0);
  uint64_t q = DivMod(n < 0 ? -static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
                      d < 0 ? -static_cast<uint64_t>(d) : static_cast<uint64_t>(d), nullptr);
  return neg ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}
int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t r;
  DivMod(n < 0 ? -static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
         d < 0 ? -static_cast<uint64_t>(d) : static_cast<uint64_t>(d), &r);
  return n < 0 ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}

}  // extern "C"
