// The canonical code tables behind -lh1- to -lh7-, against codes assigned here from the lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decode_support.h"
#include "lzh/decode_huffman_internal.h"

namespace {

struct Code {
  unsigned symbol;
  unsigned length;
  uint32_t bits;
};

// Shorter codes first, equal lengths in symbol order, each code the previous one plus one.
std::vector<Code> Canonical(const std::vector<uint8_t>& lengths) {
  std::vector<Code> codes;
  for (unsigned s = 0; s < lengths.size(); ++s) {
    if (lengths[s] > 0) codes.push_back({s, lengths[s], 0});
  }
  std::stable_sort(codes.begin(), codes.end(),
                   [](const Code& a, const Code& b) { return a.length < b.length; });
  uint32_t next = 0;
  unsigned length = codes.empty() ? 0 : codes[0].length;
  for (Code& c : codes) {
    next <<= c.length - length;
    length = c.length;
    c.bits = next++;
  }
  return codes;
}

// Random lengths up to 16 that no prefix code rules out; many leave the code incomplete.
std::vector<uint8_t> RandomLengths(unsigned symbols, uint32_t& seed) {
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<uint8_t> lengths(symbols, 0);
  uint32_t room = 1u << 16;  // Kraft sum left, in units of 2^-16
  for (unsigned s = 0; s < symbols; ++s) {
    if (next() % 4 == 0) continue;
    auto length = static_cast<uint8_t>(1 + next() % 16);
    while (length < 16 && (1u << (16 - length)) > room) ++length;
    if ((1u << (16 - length)) > room) break;
    lengths[s] = length;
    room -= 1u << (16 - length);
  }
  return lengths;
}

TEST(HuffmanTable, DecodesEveryCodeOfRandomLengths) {
  struct Shape {
    unsigned symbols;
    unsigned tableBits;
  } shapes[] = {{510, 12}, {19, 8}, {17, 8}, {64, 8}};
  uint32_t seed = 99;
  for (const Shape& shape : shapes) {
    std::vector<uint16_t> table(1u << shape.tableBits);
    std::vector<uint16_t> tree(2 * lzh::HuffmanTable::TreeNodes(shape.symbols));
    lzh::HuffmanTable code(table.data(), shape.tableBits, tree.data(), shape.symbols);
    for (int round = 0; round < 300; ++round) {
      // The first round puts every code at the greatest length: the most tree below the table.
      std::vector<uint8_t> lengths =
          round == 0 ? std::vector<uint8_t>(shape.symbols, 16) : RandomLengths(shape.symbols, seed);
      ASSERT_TRUE(code.Build(lengths.data(), shape.symbols)) << "round " << round;
      lzh_test::BitWriter w;
      std::vector<Code> codes = Canonical(lengths);
      for (const Code& c : codes) w.Put(c.bits, c.length);
      lzh_test::Bytes bytes = w.Finish(4);
      lzh_test::MemorySource source(bytes);
      uint8_t buffer[64];
      lzh::BitReader in(source, static_cast<uint32_t>(bytes.size()), buffer, sizeof buffer);
      for (const Code& c : codes) {
        ASSERT_EQ(code.Decode(in), static_cast<int>(c.symbol))
            << "round " << round << " length " << c.length;
      }
    }
  }
}

TEST(HuffmanTable, RefusesImpossibleLengths) {
  std::vector<uint16_t> table(256);
  std::vector<uint16_t> tree(2 * lzh::HuffmanTable::TreeNodes(19));
  lzh::HuffmanTable code(table.data(), 8, tree.data(), 19);
  const std::vector<std::vector<uint8_t>> bad = {
      {1, 1, 1},      // three codes of one bit
      {1, 2, 2, 16},  // complete before the last code
      {17},           // longer than any code may be
      {2, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16},
  };
  for (const auto& lengths : bad) {
    EXPECT_FALSE(code.Build(lengths.data(), static_cast<unsigned>(lengths.size())))
        << lengths.size() << " lengths";
  }
}

}  // namespace
