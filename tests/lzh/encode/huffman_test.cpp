// The code lengths of the block tables: limited to 16 bits, complete, as short as an
// unlimited Huffman code wherever the limit does not bite, the cheapest with the table's
// prices counted in, and canonical.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

#include "lzh/encode_internal.h"

namespace {

using lzh::encode::BuildCodeLengths;
using lzh::encode::BuildCodes;
using lzh::encode::BuildPricedLengths;
using lzh::encode::kMaxPricedSymbols;

// Reference: the total cost of a plain Huffman code, by repeatedly merging the two lightest.
uint64_t HuffmanCost(const std::vector<uint32_t>& freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> heap;
  for (uint32_t f : freq)
    if (f) heap.push(f);
  uint64_t cost = 0;
  while (heap.size() > 1) {
    uint64_t a = heap.top();
    heap.pop();
    uint64_t b = heap.top();
    heap.pop();
    cost += a + b;
    heap.push(a + b);
  }
  return cost;
}

uint64_t Cost(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
  uint64_t cost = 0;
  for (size_t i = 0; i < freq.size(); ++i) cost += uint64_t{freq[i]} * lengths[i];
  return cost;
}

void ExpectCompleteAndLimited(const std::vector<uint32_t>& freq,
                              const std::vector<uint8_t>& lengths, int limit = 16) {
  uint64_t kraft = 0;
  for (size_t i = 0; i < freq.size(); ++i) {
    EXPECT_EQ(lengths[i] != 0, freq[i] != 0) << i;
    EXPECT_LE(lengths[i], limit) << i;
    if (lengths[i]) kraft += uint64_t{1} << (16 - lengths[i]);
  }
  // Decoders build complete tables only: the lengths must use up the code space exactly.
  EXPECT_EQ(kraft, uint64_t{1} << 16);
  for (size_t a = 0; a < freq.size(); ++a)
    for (size_t b = 0; b < freq.size(); ++b)
      if (freq[a] && freq[b] && freq[a] > freq[b]) {
        EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
      }
}

struct XorShift {
  uint32_t state;
  uint32_t operator()() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

std::vector<uint8_t> Lengths(const std::vector<uint32_t>& freq) {
  std::vector<uint8_t> lengths(freq.size(), 99);
  BuildCodeLengths(freq.data(), static_cast<int>(freq.size()), 16, lengths.data());
  return lengths;
}

// Fibonacci weights are the worst case for depth: unlimited, 40 symbols would need codes of 39
// bits.
TEST(CodeLengths, LimitedTo16BitsAndStillComplete) {
  for (size_t symbols : {18u, 19u, 30u, 40u}) {
    std::vector<uint32_t> freq(symbols);
    freq[0] = freq[1] = 1;
    for (size_t i = 2; i < symbols; ++i)
      freq[i] = std::min<uint32_t>(freq[i - 1] + freq[i - 2], 1u << 30);
    std::vector<uint8_t> lengths = Lengths(freq);
    ExpectCompleteAndLimited(freq, lengths);
  }
}

// Where 16 bits suffice the lengths cost exactly what a Huffman code costs.
TEST(CodeLengths, OptimalWhereTheLimitDoesNotBite) {
  XorShift next{12345};
  for (int round = 0; round < 200; ++round) {
    size_t symbols = 2 + next() % 509;
    std::vector<uint32_t> freq(symbols);
    for (uint32_t& f : freq) f = next() % 3 == 0 ? 0 : 1 + next() % (1u << (next() % 12));
    if (std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f; }) < 2) continue;
    std::vector<uint8_t> lengths = Lengths(freq);
    ExpectCompleteAndLimited(freq, lengths);
    EXPECT_EQ(Cost(freq, lengths), HuffmanCost(freq)) << "round " << round;
  }
}

// The char table also tries lower limits, down to the fewest bits that can tell its symbols
// apart: the code stays complete and within the limit.
TEST(CodeLengths, EveryLimitDownToTheSmallestPossible) {
  XorShift next{777};
  for (int round = 0; round < 40; ++round) {
    std::vector<uint32_t> freq(510);
    for (uint32_t& f : freq) f = next() % 4 == 0 ? 0 : 1 + next() % (1u << (next() % 14));
    const int used =
        static_cast<int>(std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f; }));
    const uint64_t huffman = HuffmanCost(freq);
    for (int limit = 15; (1 << limit) >= used; --limit) {
      std::vector<uint8_t> lengths(freq.size(), 99);
      EXPECT_EQ(BuildCodeLengths(freq.data(), 510, limit, lengths.data()), used);
      ExpectCompleteAndLimited(freq, lengths, limit);
      EXPECT_GE(Cost(freq, lengths), huffman) << "round " << round << " limit " << limit;
      if (HasFailure()) return;
    }
  }
}

uint64_t PricedCost(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths,
                    const uint32_t* price) {
  uint64_t cost = Cost(freq, lengths);
  for (uint8_t l : lengths)
    if (l) cost += price[l];
  return cost;
}

// Every complete code of a few symbols, tried one by one: the priced lengths cost no more
// than the cheapest of them, whatever each length is priced at.
TEST(PricedLengths, NoCompleteCodeIsCheaper) {
  XorShift next{4242};
  for (int round = 0; round < 60; ++round) {
    const size_t symbols = 2 + next() % 5;
    std::vector<uint32_t> freq(symbols);
    for (uint32_t& f : freq) f = 1 + next() % (1u << (next() % 8));
    uint32_t price[17] = {};
    for (int l = 1; l <= 16; ++l) price[l] = next() % 9;
    std::vector<uint8_t> lengths(symbols, 99);
    ASSERT_EQ(BuildPricedLengths(freq.data(), static_cast<int>(symbols), price, lengths.data()),
              static_cast<int>(symbols));
    ExpectCompleteAndLimited(freq, lengths);
    // A complete code of n symbols is at most n - 1 bits deep.
    uint64_t cheapest = UINT64_MAX;
    std::vector<uint8_t> trial(symbols, 1);
    for (;;) {
      uint64_t kraft = 0;
      for (uint8_t l : trial) kraft += uint64_t{1} << (16 - l);
      if (kraft == uint64_t{1} << 16) cheapest = std::min(cheapest, PricedCost(freq, trial, price));
      size_t i = 0;
      while (i < symbols && trial[i] == symbols - 1) trial[i++] = 1;
      if (i == symbols) break;
      ++trial[i];
    }
    EXPECT_EQ(PricedCost(freq, lengths, price), cheapest) << "round " << round;
    // Told what the cheapest costs, the search still finds it; told less, it finds none.
    const auto bound = static_cast<uint32_t>(cheapest);
    std::vector<uint8_t> bounded(symbols, 99);
    EXPECT_EQ(
        BuildPricedLengths(freq.data(), static_cast<int>(symbols), price, bounded.data(), bound),
        static_cast<int>(symbols));
    EXPECT_EQ(PricedCost(freq, bounded, price), cheapest) << "round " << round;
    EXPECT_EQ(BuildPricedLengths(freq.data(), static_cast<int>(symbols), price, bounded.data(),
                                 bound - 1),
              -1);
  }
}

// At no price the lengths are a Huffman code's, found even when the search is told that
// nothing dearer will do, and at any price they stay within 16 bits where a Huffman code
// would go deeper.
TEST(PricedLengths, HuffmanAtNoPriceAndLimitedAtAny) {
  XorShift next{99};
  const uint32_t free[17] = {};
  for (int round = 0; round < 50; ++round) {
    std::vector<uint32_t> freq(510);
    for (int k = 0; k < kMaxPricedSymbols; ++k) freq[next() % 510] = 1 + next() % 300;
    std::vector<uint8_t> lengths(510, 99);
    const uint64_t huffman = HuffmanCost(freq);
    const int used =
        BuildPricedLengths(freq.data(), 510, free, lengths.data(), static_cast<uint32_t>(huffman));
    ASSERT_GE(used, 2);
    ExpectCompleteAndLimited(freq, lengths);
    EXPECT_EQ(Cost(freq, lengths), huffman) << "round " << round;
  }
  std::vector<uint32_t> fibonacci(40);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  uint32_t price[17];
  for (int l = 0; l <= 16; ++l) price[l] = static_cast<uint32_t>(16 - l);  // deep is cheap
  std::vector<uint8_t> lengths(40, 99);
  EXPECT_EQ(BuildPricedLengths(fibonacci.data(), 40, price, lengths.data()), 40);
  ExpectCompleteAndLimited(fibonacci, lengths);
}

TEST(PricedLengths, TooManyOrTooFewSymbols) {
  const uint32_t free[17] = {};
  std::vector<uint32_t> freq(510, 0);
  for (int k = 0; k <= kMaxPricedSymbols; ++k) freq[static_cast<size_t>(3 * k)] = 5;
  std::vector<uint8_t> lengths(510, 99);
  EXPECT_EQ(BuildPricedLengths(freq.data(), 510, free, lengths.data()), -1);
  freq.assign(510, 0);
  freq[300] = 7;
  lengths.assign(510, 99);
  EXPECT_EQ(BuildPricedLengths(freq.data(), 510, free, lengths.data()), 1);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), 510);
}

TEST(CodeLengths, FewerThanTwoSymbolsHaveNoCode) {
  std::vector<uint32_t> freq(19, 0);
  std::vector<uint8_t> lengths(19, 99);
  EXPECT_EQ(BuildCodeLengths(freq.data(), 19, 16, lengths.data()), 0);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), 19);
  freq[7] = 500;
  lengths.assign(19, 99);
  EXPECT_EQ(BuildCodeLengths(freq.data(), 19, 16, lengths.data()), 1);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), 19);
}

// Shorter codes first, equal lengths in symbol order, no code a prefix of another; unused
// symbols get 0 (the writer sends them with zero bits in single-code tables).
TEST(Codes, CanonicalAndPrefixFree) {
  std::vector<uint8_t> lengths = {3, 0, 2, 4, 4, 3, 0, 2, 4, 4};
  std::vector<uint16_t> codes(lengths.size(), 0xFFFF);
  BuildCodes(lengths.data(), static_cast<int>(lengths.size()), codes.data());
  for (size_t a = 0; a < lengths.size(); ++a) {
    if (!lengths[a]) {
      EXPECT_EQ(codes[a], 0);
      continue;
    }
    for (size_t b = 0; b < lengths.size(); ++b) {
      if (a == b || !lengths[b]) continue;
      if (lengths[a] == lengths[b] && a < b) {
        EXPECT_LT(codes[a], codes[b]);
      }
      if (lengths[a] <= lengths[b]) {
        EXPECT_NE(codes[b] >> (lengths[b] - lengths[a]), codes[a]) << a << " prefixes " << b;
      }
    }
  }
  EXPECT_EQ(codes[2], 0b00);    // the first code of the shortest length is all zeros
  EXPECT_EQ(codes[9], 0b1111);  // and the last of the longest all ones
}

}  // namespace
