// Length-limited canonical Huffman codes for the block tables.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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

int BuildPricedLengths(const uint32_t* freq, int count, const uint32_t* lengthPrice,
                       uint8_t* lengths, uint32_t bound) {
  std::memset(lengths, 0, static_cast<size_t>(count));
  std::array<uint16_t, kMaxPricedSymbols> order;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!freq[i]) continue;
    if (n == kMaxPricedSymbols) return -1;
    order[n++] = static_cast<uint16_t>(i);
  }
  if (n < 2) return n;
  std::stable_sort(order.begin(), order.begin() + n,
                   [freq](uint16_t x, uint16_t y) { return freq[x] > freq[y]; });

  // The most frequent symbols get the shortest codes (an exchange of two lengths keeps the
  // table's cost), so the code is built level by level down the sorted symbols. State (i, k):
  // the first i symbols have codes, k codes of this level are still free; k <= n - i, as a
  // complete code leaves none over. Moving down a level doubles k and adds a bit to every
  // symbol still without a code, suffix[i] bits in all.
  constexpr int kStates = (kMaxPricedSymbols + 1) * (kMaxPricedSymbols + 2) / 2;
  constexpr uint32_t kNone = UINT32_MAX / 2;
  struct Work {
    uint32_t suffix[kMaxPricedSymbols + 1];
    uint16_t row[kMaxPricedSymbols + 2];  // state (i, k) at row[i] + k
    uint32_t cost[2][kStates];
    uint64_t assigned[kMaxCodeLength + 1][(kStates + 63) / 64];  // reached by giving a code
  };
  thread_local std::unique_ptr<Work> work;
  if (!work) work.reset(new Work);
  Work& w = *work;
  w.suffix[n] = 0;
  for (int i = n; i-- > 0;) w.suffix[i] = w.suffix[i + 1] + freq[order[i]];
  w.row[0] = 0;
  for (int i = 0; i <= n; ++i) w.row[i + 1] = static_cast<uint16_t>(w.row[i] + n - i + 1);
  const int states = w.row[n + 1];
  uint32_t* prev = w.cost[0];
  uint32_t* cur = w.cost[1];
  std::fill(prev, prev + states, kNone);
  prev[w.row[0] + 1] = 0;  // the root: one free code of no bits
  // A state is dropped once even its cheapest way on costs more than bound: each symbol left
  // pays at least the lowest price of this level or a deeper one, and where m symbols are left
  // for f free codes, at least m - f + 1 of them (the rarest, at the least) go a level deeper,
  // at least m - 2f + 1 two levels, and so on.
  uint32_t lowestPrice[kMaxCodeLength + 2];
  lowestPrice[kMaxCodeLength + 1] = kNone;
  for (int l = kMaxCodeLength; l >= 1; --l) {
    lowestPrice[l] = std::min(lowestPrice[l + 1], lengthPrice[l]);
  }
  // Only the states still alive are visited: row i of a level holds them for k in
  // [lo[i], hi[i]] (none when lo > hi).
  std::array<int16_t, kMaxPricedSymbols + 1> prevLo, prevHi, curLo, curHi;
  prevLo.fill(1);
  prevHi.fill(0);
  prevHi[0] = 1;
  uint32_t best = kNone;
  int bestLevel = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    uint64_t* assigned = w.assigned[l];
    std::fill(assigned, assigned + (states + 63) / 64, 0);
    // Row i takes the descent from row i of the level above, and codes given in row i - 1.
    auto open = [&](int i, int fromLo, int fromHi) {
      int lo = 2 * prevLo[i];
      int hi = std::min(2 * prevHi[i], n - i);
      lo = std::min(lo, fromLo);
      hi = std::max(hi, std::min(fromHi, n - i));
      lo = std::max(lo, 0);
      curLo[i] = static_cast<int16_t>(lo);
      curHi[i] = static_cast<int16_t>(hi);
      if (lo > hi) return;
      uint32_t* row = cur + w.row[i];
      std::fill(row + lo, row + hi + 1, kNone);
      for (int k = prevLo[i]; k <= prevHi[i] && 2 * k <= n - i; ++k) {
        const uint32_t v = prev[w.row[i] + k];
        if (v < kNone) row[2 * k] = v + w.suffix[i];
      }
    };
    open(0, INT16_MAX, -1);
    for (int i = 0; i < n; ++i) {
      open(i + 1, curLo[i] - 1, curHi[i] - 1);
      const uint64_t leftPrice = uint64_t{lowestPrice[l]} * static_cast<uint32_t>(n - i);
      int liveLo = INT16_MAX;
      int liveHi = 0;
      for (int k = std::max<int>(curLo[i], 1); k <= curHi[i]; ++k) {
        const uint32_t v = cur[w.row[i] + k];
        if (v >= kNone) continue;
        uint64_t least = v + leftPrice;
        for (int slots = k; slots < n - i; slots *= 2) least += w.suffix[i + slots - 1];
        if (least > bound) {
          cur[w.row[i] + k] = kNone;
          continue;
        }
        liveLo = std::min(liveLo, k);
        liveHi = k;
        const int to = w.row[i + 1] + k - 1;
        if (v + lengthPrice[l] < cur[to]) {
          cur[to] = v + lengthPrice[l];
          assigned[to / 64] |= uint64_t{1} << (to % 64);
        }
      }
      // What the next level descends from: the live states of this row.
      curLo[i] = static_cast<int16_t>(liveLo);
      curHi[i] = static_cast<int16_t>(liveHi);
    }
    if (curLo[n] <= 0 && curHi[n] >= 0 && cur[w.row[n]] < best) {
      best = cur[w.row[n]], bestLevel = l;
    }
    curLo[n] = 1;
    curHi[n] = 0;
    std::swap(prev, cur);
    std::swap(prevLo, curLo);
    std::swap(prevHi, curHi);
  }
  if (best == kNone || best > bound) return -1;
  for (int l = bestLevel, i = n, k = 0; l > 0;) {
    const int at = w.row[i] + k;
    if (w.assigned[l][at / 64] >> (at % 64) & 1) {
      lengths[order[--i]] = static_cast<uint8_t>(l);
      ++k;
    } else {
      k /= 2;
      --l;
    }
  }
  return n;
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
