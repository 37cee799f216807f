// Hand-made streams, each with one fault in a place that real data cannot show on purpose.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "decode_support.h"
#include "lzh/codec.h"
#include "lzh/crc16.h"

namespace {

using lzh::DecodeStatus;
using lzh_test::BitWriter;
using lzh_test::Bytes;
using lzh_test::DecodeBytes;

// -lh5- block pieces. A single-code table is count 0 followed by the one symbol; its symbol is
// read with no bits at all.
BitWriter& SingleTemp(BitWriter& w, unsigned symbol = 0) {
  return w.Put(0, 5).Put(symbol, 5);
}
BitWriter& SingleChar(BitWriter& w, unsigned symbol) {
  return w.Put(0, 9).Put(symbol, 9);
}
BitWriter& SinglePos(BitWriter& w, unsigned symbol = 0) {
  return w.Put(0, 4).Put(symbol, 4);
}

// A block whose only symbol is `symbol`, repeated count times. -lh6- and -lh7- send the
// position table's count in 5 bits.
Bytes SingleSymbolBlock(unsigned count, unsigned symbol, unsigned posCountBits = 4) {
  BitWriter w;
  w.Put(count, 16);
  SingleTemp(w);
  SingleChar(w, symbol);
  w.Put(0, posCountBits).Put(0, posCountBits);
  return w.Finish();
}

// A char code of one 1-bit code ('A' is 0, a 1 bit is no code): temp codes 2 (a long zero run)
// and 3 (length 1), each one bit long.
BitWriter IncompleteCharCode(unsigned blockSize) {
  BitWriter w;
  w.Put(blockSize, 16);
  w.Put(4, 5).Put(0, 3).Put(0, 3).Put(1, 3).Put(0, 2).Put(1, 3);  // temp lengths 0 0 1 | 1
  w.Put(66, 9).Put(0, 1).Put(65 - 20, 9).Put(1, 1);               // 65 zeros, then length 1
  SinglePos(w);
  return w;
}

struct Case {
  const char* what;
  const char* method;
  std::function<Bytes()> stream;
  uint32_t originalSize;
  DecodeStatus status;
};

TEST(DecodeFaults, HandMadeStreams) {
  const Case cases[] = {
      {"literal block", "-lh5-", [] { return SingleSymbolBlock(5, 'A'); }, 5, DecodeStatus::kOk},
      {"block runs out before the size", "-lh5-", [] { return SingleSymbolBlock(5, 'A'); }, 6,
       DecodeStatus::kTruncated},
      {"match of exactly the stated size", "-lh5-", [] { return SingleSymbolBlock(1, 509); }, 256,
       DecodeStatus::kOk},
      {"block of no symbols", "-lh5-", [] { return SingleSymbolBlock(0, 'A'); }, 5,
       DecodeStatus::kCorrupt},
      {"temp count past its alphabet", "-lh5-",
       [] { return BitWriter().Put(1, 16).Put(20, 5).Finish(8); }, 5, DecodeStatus::kCorrupt},
      {"single temp code out of range", "-lh5-",
       [] {
         BitWriter w;
         w.Put(1, 16);
         return SingleTemp(w, 19).Finish(8);
       },
       5, DecodeStatus::kCorrupt},
      {"char count past its alphabet", "-lh5-",
       [] {
         BitWriter w;
         w.Put(1, 16);
         SingleTemp(w).Put(511, 9);
         return w.Finish(8);
       },
       5, DecodeStatus::kCorrupt},
      {"single char code out of range", "-lh5-",
       [] {
         BitWriter w;
         w.Put(1, 16);
         SingleChar(SingleTemp(w), 510);
         return w.Finish(8);
       },
       5, DecodeStatus::kCorrupt},
      {"over-subscribed temp code", "-lh5-",
       [] { return BitWriter().Put(1, 16).Put(3, 5).Put(1, 3).Put(1, 3).Put(1, 3).Finish(8); }, 5,
       DecodeStatus::kCorrupt},
      {"code length over 16", "-lh5-",
       [] { return BitWriter().Put(1, 16).Put(1, 5).Put(7, 3).Put(0x3FF, 10).Finish(8); }, 5,
       DecodeStatus::kCorrupt},
      {"position count past its alphabet", "-lh5-",
       [] {
         BitWriter w;
         w.Put(1, 16);
         SingleChar(SingleTemp(w), 'A').Put(15, 4);
         return w.Finish(8);
       },
       5, DecodeStatus::kCorrupt},
      {"incomplete code, used codes only", "-lh5-",
       [] { return IncompleteCharCode(3).Put(0, 3).Finish(); }, 3, DecodeStatus::kOk},
      {"incomplete code, missing code", "-lh5-",
       [] { return IncompleteCharCode(3).Put(1, 3).Finish(); }, 3, DecodeStatus::kCorrupt},
      // -lh7- has a 17-symbol position alphabet sent with 5-bit counts.
      {"lh7 position count past its alphabet", "-lh7-",
       [] {
         BitWriter w;
         w.Put(1, 16);
         SingleChar(SingleTemp(w), 'A').Put(18, 5);
         return w.Finish(8);
       },
       5, DecodeStatus::kCorrupt},
      {"lzs literals", "-lzs-",
       [] { return BitWriter().Put(1, 1).Put('x', 8).Put(1, 1).Put('y', 8).Finish(); }, 2,
       DecodeStatus::kOk},
      {"lz5 flags without items", "-lz5-", [] { return Bytes{0xFF}; }, 1, DecodeStatus::kTruncated},
  };
  for (const Case& c : cases) {
    Bytes stream = c.stream();
    lzh_test::DecodeResult r = DecodeBytes(c.method, stream, c.originalSize);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << lzh::DecodeStatusText(r.status);
    if (c.status == DecodeStatus::kOk) {
      EXPECT_EQ(r.data.size(), c.originalSize) << c.what;
    }
  }
}

TEST(DecodeFaults, SingleCodeBlocksRepeat) {
  lzh_test::DecodeResult r = DecodeBytes("-lh5-", SingleSymbolBlock(4, 'Q'), 4);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "QQQQ");
  // A match before the first byte reads the spaces the window starts with.
  r = DecodeBytes("-lh5-", SingleSymbolBlock(1, 256 + 7 - 3), 7);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "       ");
}

// DOS LHA 2.55 packed 30,000 'A's into these 27 bytes: a literal, then matches at distance 1.
TEST(DecodeFaults, DosRunsMember) {
  Bytes runs = {0x00, 0x77, 0x28, 0x04, 0x4B, 0xFC, 0x16, 0xE6, 0xB6, 0x5E, 0x40, 0x10};
  runs.insert(runs.end(), 14, 0x00);
  runs.push_back(0x30);
  lzh_test::DecodeResult r = DecodeBytes("-lh5-", runs, 30000);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(r.data, Bytes(30000, 'A'));
  EXPECT_EQ(r.crc, 0x0378);
  // One byte less and the last match (47 bytes) runs past the stated size: it is cut there,
  // and the CRC no longer matches the member's.
  r = DecodeBytes("-lh5-", runs, 29999);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(r.data, Bytes(29999, 'A'));
  EXPECT_NE(r.crc, 0x0378);
}

// A final match that runs past the stated size stops at it, as lhasa and jlha do; the CRC of
// what came out is the caller's to check. Each stream is one match from the window's initial
// contents: spaces, or for -lz5- the runs of each byte value LArc starts from (13 zeros first).
TEST(DecodeFaults, FinalMatchIsCutAtTheStatedSize) {
  struct Cut {
    const char* method;
    std::function<Bytes()> stream;
    uint32_t originalSize;
    Bytes expected;
  };
  const Cut cuts[] = {
      {"-lh5-", [] { return SingleSymbolBlock(1, 509); }, 255, Bytes(255, ' ')},
      {"-lh5-", [] { return SingleSymbolBlock(1, 256); }, 1, Bytes(1, ' ')},
      {"-lh6-", [] { return SingleSymbolBlock(1, 509, 5); }, 100, Bytes(100, ' ')},
      {"-lh7-", [] { return SingleSymbolBlock(1, 300, 5); }, 44, Bytes(44, ' ')},
      // A literal, then a match of 256 at distance 1 of which 9 bytes are wanted.
      {"-lh5-",
       [] {
         BitWriter w;
         w.Put(2, 16);
         // Temp codes 2 (a long zero run) and 3 (length 1), one bit each; then the char
         // lengths: 90 zeros, 'Z' at 1, 418 zeros, 509 (a match of 256) at 1.
         w.Put(4, 5).Put(0, 3).Put(0, 3).Put(1, 3).Put(0, 2).Put(1, 3);
         w.Put(510, 9).Put(0, 1).Put(90 - 20, 9).Put(1, 1);
         w.Put(0, 1).Put(418 - 20, 9).Put(1, 1);
         SinglePos(w);
         w.Put(0, 1).Put(1, 1);
         return w.Finish();
       },
       10, Bytes(10, 'Z')},
      {"-lzs-", [] { return BitWriter().Put(0, 1).Put(0, 11).Put(15, 4).Finish(); }, 5,
       Bytes(5, ' ')},
      {"-lzs-",
       [] { return BitWriter().Put(1, 1).Put('q', 8).Put(0, 1).Put(2031, 11).Put(15, 4).Finish(); },
       7, Bytes(7, 'q')},
      {"-lz5-",
       [] {
         return Bytes{0x00, 0x00, 0x0F};
       },
       5, Bytes(5, 0)},
      {"-lz5-",
       [] {
         return Bytes{0x01, 'k', 0xEE, 0xFF};
       },
       4, Bytes(4, 'k')},
  };
  for (const Cut& c : cuts) {
    lzh_test::DecodeResult r = DecodeBytes(c.method, c.stream(), c.originalSize);
    ASSERT_EQ(r.status, DecodeStatus::kOk)
        << c.method << " size " << c.originalSize << ": " << lzh::DecodeStatusText(r.status);
    EXPECT_EQ(r.data, c.expected) << c.method << " size " << c.originalSize;
    EXPECT_EQ(r.crc, lzh::Crc16(0, c.expected.data(), c.expected.size()))
        << c.method << " size " << c.originalSize;
  }
}

}  // namespace
