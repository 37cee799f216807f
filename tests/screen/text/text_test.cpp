/*
 * Checks the text helpers at the edges of their ranges: case folding, trimming, padding, decimal
 * numbers, centring in 80 columns and little-endian reads.
 */
#include "screen/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(UpperCase, ChangesOnlyAsciiLetters) {
  // The letters next to the ASCII ranges and the code page 437 accented letters stay.
  EXPECT_EQ(UpperCase("az`{@[AZ"), "AZ`{@[AZ");
  EXPECT_EQ(UpperCase("c:\\games\\x1"), "C:\\GAMES\\X1");
  // Bytes above 0x7F are negative where char is signed, and must still pass through unchanged.
  EXPECT_EQ(UpperCase("\x81\x84\xE1"), "\x81\x84\xE1");
  EXPECT_EQ(UpperChar('m'), 'M');
  EXPECT_EQ(UpperChar('\xA4'), '\xA4');
}

TEST(Trim, RemovesSpacesOnlyAndKeepsInnerOnes) {
  struct Case {
    // The last case gives its length explicitly, since a plain literal would end at the first NUL.
    // Tabs and NULs are not trimmed, and they shield the spaces inside them.
    std::string_view text, left, right, both;
  } cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
      {"    ", "", "", ""},
      {"", "", "", ""},
      {std::string_view("\0 x \0", 5), std::string_view("\0 x \0", 5),
       std::string_view("\0 x \0", 5), std::string_view("\0 x \0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(TrimLeft(c.text), c.left);
    EXPECT_EQ(TrimRight(c.text), c.right);
    EXPECT_EQ(Trim(c.text), c.both);
  }
}

TEST(PadRight, PadsToWidthAndNeverCuts) {
  EXPECT_EQ(PadRight("C:\\APPS", 10), "C:\\APPS   ");
  EXPECT_EQ(PadRight("", 3), "   ");
  EXPECT_EQ(PadRight("toolong", 3), "toolong");
}

TEST(Decimal, FormsEveryThirtyTwoBitValue) {
  EXPECT_EQ(Decimal(0), "0");
  EXPECT_EQ(Decimal(7), "7");
  EXPECT_EQ(Decimal(-1), "-1");
  EXPECT_EQ(Decimal(1000000), "1000000");
  EXPECT_EQ(Decimal(INT32_MAX), std::to_string(INT32_MAX));
  // INT32_MIN has no positive counterpart in 32 bits, so negating it as an int32_t before forming
  // the digits would overflow.
  EXPECT_EQ(Decimal(INT32_MIN), std::to_string(INT32_MIN));
}

TEST(Centre, RoundsHalvesToTheEvenNeighbour) {
  // (80 - length) / 2, rounded half to even: 33.5 -> 34, 34.5 -> 34, 39.5 -> 40, 38.5 -> 38.
  struct Case {
    // Texts wider than 80 give negative halves: 83 gives -1.5, which rounds to the even -2 but
    // truncates towards zero to -1.
    int length, rounded, truncated;
  } cases[] = {
      {13, 34, 33}, {11, 34, 34}, {1, 40, 39}, {3, 38, 38},  {0, 40, 40},
      {80, 0, 0},   {79, 0, 0},   {81, 0, 0},  {83, -2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(CentreRounded(c.length), c.rounded);
    EXPECT_EQ(CentreTruncated(c.length), c.truncated);
  }
}

TEST(LittleEndian, ReadsSignedValues) {
  // The reads overlap: FE FF at offset 2 is -2 as 16 bits, and is also the high half of the 32-bit
  // value read from offset 0.
  const uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(ReadLe16(bytes), 0x1234);
  EXPECT_EQ(ReadLe16(bytes + 2), -2);
  EXPECT_EQ(ReadLe32(bytes), static_cast<int32_t>(0xFFFE1234u));
  EXPECT_EQ(ReadLe32(bytes + 2), 0x7FFFFFFE);
}

}  // namespace
