// Length-limited canonical Huffman codes for the block tables.
#include <algorithm>
#include <array>
#include <cstring>

#include "lzh/encode_internal.h"

namespace lzh::encode {

namespace {

// Minimum-redundancy lengths computed in place (Moffat and Katajainen): a[] holds the weights
// in ascending order and receives the code lengths, longest first. Needs n >= 2.
void LengthsInPlace(uint32_t* a, int n) {
  a[0] += a[1];
  int root = 0;
  int leaf = 2;
  for (int next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= n || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] += a[leaf++];
    }
  }
  a[n - 2] = 0;
  for (int next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
  int available = 1;
  int used = 0;
  uint32_t depth = 0;
  root = n - 2;
  int next = n - 1;
  while (available > 0) {
    while (root >= 0 && a[root] == depth) {
      ++used;
      --root;
    }
    while (available > used) {
      a[next--] = depth;
      --available;
    }
    available = 2 * used;
    ++depth;
    used = 0;
  }
}

}  // namespace

int BuildCodeLengths(const uint32_t* freq, int count, int maxLength, uint8_t* lengths) {
  // Symbols by ascending frequency, ties in symbol order. Most frequencies in a block are
  // small, so those are placed by counting and only the few large ones are sorted.
  std::memset(lengths, 0, static_cast<size_t>(count));
  std::array<uint16_t, kNc> symbols;
  int used = 0;
  for (int i = 0; i < count; ++i) {  // without a branch: which symbols occur is random
    symbols[used] = static_cast<uint16_t>(i);
    used += freq[i] != 0;
  }
  if (used < 2) return used;
  constexpr uint32_t kSmall = 64;
  std::array<uint16_t, kSmall + 1> start{};
  for (int k = 0; k < used; ++k) {
    uint32_t f = freq[symbols[k]];
    if (f < kSmall) ++start[f + 1];
  }
  for (uint32_t f = 1; f <= kSmall; ++f) start[f] = static_cast<uint16_t>(start[f] + start[f - 1]);
  std::array<uint16_t, kNc> order;
  int large = start[kSmall];
  int small = large;
  for (int k = 0; k < used; ++k) {
    uint32_t f = freq[symbols[k]];
    if (f < kSmall) {
      order[start[f]++] = symbols[k];
    } else {
      order[large++] = symbols[k];
    }
  }
  std::sort(order.begin() + small, order.begin() + used, [freq](uint16_t x, uint16_t y) {
    return freq[x] != freq[y] ? freq[x] < freq[y] : x < y;
  });
  std::array<uint32_t, kNc> work;
  for (int i = 0; i < used; ++i) work[i] = freq[order[i]];
  LengthsInPlace(work.data(), used);

  // Lengths beyond the limit are cut to it, then the code is made whole again: each step moves
  // one leaf from above the limit to beside the deepest shorter leaf, lowering the Kraft sum by
  // one unit of 2^-maxLength, until it is exactly 1.
  std::array<uint32_t, kMaxCodeLength + 1> perLength{};
  uint32_t kraft = 0;
  for (int i = 0; i < used; ++i) {
    uint32_t length = std::min<uint32_t>(work[i], static_cast<uint32_t>(maxLength));
    ++perLength[length];
    kraft += 1u << (maxLength - static_cast<int>(length));
  }
  for (; kraft > (1u << maxLength); --kraft) {
    int bits = maxLength - 1;
    while (perLength[bits] == 0) --bits;
    --perLength[bits];
    perLength[bits + 1] += 2;
    --perLength[maxLength];
  }
  // The rarest symbols take the longest codes.
  int index = 0;
  for (int length = maxLength; length >= 1; --length) {
    for (uint32_t k = 0; k < perLength[length]; ++k)
      lengths[order[index++]] = static_cast<uint8_t>(length);
  }
  return used;
}

void BuildCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  std::array<uint32_t, kMaxCodeLength + 2> next{};
  for (int i = 0; i < count; ++i) ++next[lengths[i]];
  uint32_t code = 0;
  next[0] = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    uint32_t n = next[length];
    next[length] = code;
    code = (code + n) << 1;
  }
  // Unused symbols get code 0 too: a table in single-code form sends its symbol with zero
  // bits, and the writer still ORs the code in.
  for (int i = 0; i < count; ++i) {
    codes[i] = lengths[i] ? static_cast<uint16_t>(next[lengths[i]]++) : 0;
  }
}

namespace {

// The integer part is the bit length; the eight fraction bits come from repeated squaring of
// the mantissa in 1.15 fixed point (a square >= 2 yields a 1 bit and is halved).
std::array<uint16_t, kLog2Table> MakeLog2Table() {
  std::array<uint16_t, kLog2Table> table{};
  for (uint32_t v = 1; v < kLog2Table; ++v) {
    uint32_t whole = 0;
    while ((v >> whole) > 1) ++whole;
    uint32_t y = v << (15 - whole);
    uint32_t fraction = 0;
    for (int bit = 0; bit < 8; ++bit) {
      y = (y * y) >> 15;
      fraction <<= 1;
      if (y >= (2u << 15)) {
        fraction |= 1;
        y >>= 1;
      }
    }
    table[v] = static_cast<uint16_t>((whole << 8) | fraction);
  }
  return table;
}

}  // namespace

const uint16_t* Log2Table() {
  static const std::array<uint16_t, kLog2Table> table = MakeLog2Table();
  return table.data();
}

}  // namespace lzh::encode
