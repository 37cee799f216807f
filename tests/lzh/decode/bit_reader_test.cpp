// The bit reader against the bits of its data counted out one by one, across every way the
// bytes can arrive: a buffer smaller than a word, sources that hand out a few bytes at a time,
// and data that end in the middle of a word.
#include "lzh/bit_reader.h"

#include <gtest/gtest.h>

#include "decode_support.h"

namespace {

using lzh_test::Bytes;
using lzh_test::NextRandom;

// The n bits from bit `at` on, zeros past the end.
uint32_t BitsAt(const Bytes& data, size_t at, unsigned n) {
  uint32_t value = 0;
  for (unsigned i = 0; i < n; ++i, ++at) {
    const unsigned bit = at / 8 < data.size() ? (data[at / 8] >> (7 - at % 8)) & 1 : 0;
    value = value << 1 | bit;
  }
  return value;
}

TEST(BitReader, ReadsEveryBitInOrderWhateverTheBuffersAndEndsWithZeros) {
  struct Shape {
    uint32_t packed;  // bytes of data; two more follow in the source and must stay unread
    uint32_t buffer;
    uint32_t chunk;  // the most the source hands out at a time
  } shapes[] = {
      {0, 8, 100},
      {1, 8, 100},
      {7, 8, 100},
      {8, 8, 100},
      {9, 8, 100},
      {17, 1, 100},
      {17, 7, 100},
      {17, 9, 100},
      {40, 8, 3},
      {40, 16, 7},
      {40, 64, 1},
      {300, 64, 100},
      {300, 13, 13},
      {1000, 4096, 0xFFFFFFFF},
      // Long enough for every way a word can meet the end of a buffer.
      {20000, 64, 1000},
      {20000, 61, 17},
  };
  uint32_t seed = 7;
  for (const Shape& s : shapes) {
    Bytes data(s.packed + 2);
    for (uint8_t& b : data) b = static_cast<uint8_t>(NextRandom(seed));
    const Bytes packed(data.begin(), data.begin() + s.packed);
    lzh_test::MemorySource source(data, s.chunk);
    // Junk past the buffer's end, where a reader that looks too far would take it for data.
    Bytes buffer(s.buffer + 8, 0xA5);
    lzh::BitReader in(source, s.packed, buffer.data(), s.buffer);
    size_t at = 0;
    // Runs 40 bits past the end, in steps that peek further than they consume.
    while (at < 8 * size_t{s.packed} + 40) {
      const unsigned peek = 1 + NextRandom(seed) % 16;
      const unsigned take = 1 + NextRandom(seed) % peek;
      ASSERT_EQ(in.Peek(peek), BitsAt(packed, at, peek))
          << s.packed << " bytes, buffer " << s.buffer << ", chunk " << s.chunk << ", bit " << at;
      if (NextRandom(seed) % 2 == 0) {
        in.Skip(take);
      } else {
        ASSERT_EQ(in.Read(take), BitsAt(packed, at, take)) << s.packed << " bytes, bit " << at;
      }
      at += take;
      ASSERT_EQ(in.Overrun(), at > 8 * size_t{s.packed})
          << s.packed << " bytes, buffer " << s.buffer << ", chunk " << s.chunk << ", bit " << at;
    }
    EXPECT_FALSE(in.ReadFailed());
    EXPECT_EQ(source.Position(), s.packed) << s.packed << " bytes, buffer " << s.buffer;
  }
}

}  // namespace
