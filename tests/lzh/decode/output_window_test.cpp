// The decoders' window against the format's definition, byte by byte: each byte of a match is
// the byte `distance` back in the output, or a space before the first. Random literals and
// matches cover what the window's fast copies must get right: distances just under and over
// the size of a piece, matches that wrap round the ring, the longest distance just after the
// ring came round, and matches that reach back before the first byte.
#include <gtest/gtest.h>

#include <memory>

#include "decode_support.h"
#include "lzh/crc16.h"
#include "lzh/decode_internal.h"

namespace {

using lzh_test::Bytes;
using lzh_test::NextRandom;

TEST(OutputWindow, MatchesRepeatTheOutputOrSpacesBeforeIt) {
  struct Shape {
    uint32_t window;
    uint32_t ring;
    uint32_t total;
  } shapes[] = {
      // A ring of the window's size: pieces only while the output never comes round.
      {8192, 8192, 300},
      {8192, 8192, 8192 - lzh::kCopyPiece},
      {8192, 8192, 8192 - lzh::kCopyPiece + 1},
      {8192, 8192, 30000},
      // Twice the window, as members larger than the window get.
      {8192, 16384, 60000},
      {4096, 8192, 30000},
      {65536, 131072, 200000},
  };
  uint32_t seed = 1;
  for (const Shape& s : shapes) {
    Bytes expected;
    lzh_test::VectorSink sink;
    std::unique_ptr<uint8_t[]> ring(new uint8_t[s.ring + lzh::kCopyPiece]);
    lzh::OutputWindow out(ring.get(), s.ring, s.window, 0, false, sink, s.total);
    while (out.Left() > 0) {
      const uint32_t kind = NextRandom(seed) % 8;
      if (kind < 3) {
        const auto byte = static_cast<uint8_t>('a' + NextRandom(seed) % 26);
        out.Put(byte);
        expected.push_back(byte);
        continue;
      }
      const uint32_t length =
          3 + (NextRandom(seed) % 4 == 0 ? NextRandom(seed) % 254 : NextRandom(seed) % 14);
      uint32_t distance = 0;
      switch (kind) {
        case 3:
          distance = 1 + NextRandom(seed) % 20;  // around the piece size, overlapping runs
          break;
        case 4:
          distance = s.window - NextRandom(seed) % 20;  // the longest, just behind the oldest byte
          break;
        case 5:  // just before or at the first byte
          distance = static_cast<uint32_t>(expected.size()) + 1 + NextRandom(seed) % 8;
          if (distance > s.window) distance = s.window;
          break;
        default:
          distance = 1 + NextRandom(seed) % s.window;
      }
      out.Copy(distance, length);
      for (uint32_t i = 0; i < length && expected.size() < s.total; ++i) {
        expected.push_back(expected.size() < distance ? ' ' : expected[expected.size() - distance]);
      }
    }
    ASSERT_TRUE(out.Finish());
    const std::string shape = std::to_string(s.window) + " window, " + std::to_string(s.ring) +
                              " ring, " + std::to_string(s.total) + " bytes";
    ASSERT_EQ(sink.data.size(), expected.size()) << shape;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(sink.data[i], expected[i]) << shape << ": byte " << i;
    }
    EXPECT_EQ(out.Crc(), lzh::Crc16(0, expected.data(), expected.size())) << shape;
    EXPECT_LE(sink.largestWrite, s.ring) << shape;
  }
}

}  // namespace
