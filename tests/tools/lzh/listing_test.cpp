// The listing's exact form: the installer reads it by line and by column.
#include "tools/lzh/listing.h"
#include "tools/lzh/terminal_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lzhtool {
namespace {

// Packs the date into the high 16 bits and the time into the low 16. The year counts from 1980 in
// seven bits, so 1980 to 2107 fit. Seconds are halved, so an odd one is lost: 1:18:25 is stored as
// 12 units and lists as 1:18:24.
uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

// Sets the fields that most cases vary. The attribute and hasCrc keep the defaults of lzh::Entry,
// and the expected "a--w" and the printed CRC of kHello rest on those.
lzh::Entry MakeEntry(const char* path, uint32_t original, uint32_t packed, const char* method,
                     uint16_t crc, uint32_t dosDateTime) {
  lzh::Entry entry;
  entry.path = path;
  entry.originalSize = original;
  entry.packedSize = packed;
  // Five characters and the terminating NUL, so the method must be a string of at least five
  // characters.
  std::memcpy(entry.method, method, 6);
  entry.crc = crc;
  entry.dosDateTime = dosDateTime;
  return entry;
}

// Shared by several tests, which copy it before they change the path.
const lzh::Entry kHello =
    MakeEntry("SUBDIR/SUBDIR2/HELLO.TXT", 12, 12, "-lh0-", 0x9778, DosTime(2010, 1, 1, 0, 0, 0));

TEST(Listing, HeaderIsFiveLinesEndingInCrLf) {
  EXPECT_EQ(ListHeader("~PACK1.LZH"),
            "\r\n"
            "Listing of archive : '~PACK1.LZH'\r\n"
            "\r\n"
            "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC\r\n"
            "--------------  --------  -------- ------ -------- -------- ---- ----- ----\r\n");
}

TEST(Listing, EntryInOneLineMarksADirectoryPart) {
  // The '+' in the first column says that a directory was dropped from the name. An entry without
  // one has a space there, so the name starts in the same column either way.
  EXPECT_EQ(ListEntry(kHello, false),
            "+ HELLO.TXT           12        12 100.0% 10-01-01  0:00:00 a--w -lh0- 9778\r\n");
  lzh::Entry top = kHello;
  top.path = "HELLO.TXT";
  EXPECT_EQ(ListEntry(top, false),
            "  HELLO.TXT           12        12 100.0% 10-01-01  0:00:00 a--w -lh0- 9778\r\n");
}

TEST(Listing, EntryWithFullPathTakesTwoLinesTheSecondFromColumn14) {
  const std::string text = ListEntry(kHello, true);
  EXPECT_EQ(text,
            "SUBDIR/SUBDIR2/HELLO.TXT\r\n"
            "                      12        12 100.0% 10-01-01  0:00:00 a--w -lh0- 9778\r\n");
  // The statistics start after 14 blanks with a size field ten wide, which puts its last digit at
  // index 14 + 9.
  const size_t second = text.find("\r\n") + 2;
  EXPECT_EQ(text.compare(second, 14, std::string(14, ' ')), 0);
  EXPECT_NE(text[second + 14 + 9], ' ');  // the last digit of the size stands in column 23
}

TEST(Listing, LongNamePushesTheStatisticsRight) {
  lzh::Entry entry = kHello;
  entry.path = "LONGFILENAME.TEXT";
  const std::string line = ListEntry(entry, false);
  EXPECT_EQ(line.substr(0, 19), "  LONGFILENAME.TEXT");
  // An ordinary line has 75 characters. This name has 17 where the field holds 12, so everything
  // after it moves by 5, and CR LF adds 2.
  EXPECT_EQ(line.size(), 75u + 5 + 2);
}

TEST(Listing, StatisticsColumns) {
  struct Case {
    uint32_t original, packed, dosDateTime;
    uint8_t attribute;
    bool hasCrc;
    const char* expected;  // columns 14 onwards
  };
  // Years show only their last two digits, padded with a space: 2002 gives " 2" and 2107 gives "
  // 7". The attribute's lowest bit turns the final 'w' into 'o', an entry without a CRC shows
  // asterisks, and a zero date prints month and day as 00. A ten-digit size takes eleven columns,
  // because a space is kept before it.
  const Case cases[] = {
      {1000, 387, DosTime(2002, 9, 21, 13, 5, 8), 0x20, true,
       "      1000       387  38.7%  2-09-21 13:05:08 a--w -lh5- 00AB"},
      {0, 0, DosTime(1980, 1, 1, 0, 0, 0), 0x00, true,
       "         0         0 100.0% 80-01-01  0:00:00 ---w -lh5- 00AB"},
      {3, 1, DosTime(2107, 12, 31, 23, 59, 58), 0x27, false,
       "         3         1  33.3%  7-12-31 23:59:58 asho -lh5- ****"},
      {3, 2, DosTime(1999, 6, 15, 9, 30, 0), 0x21, true,
       "         3         2  66.7% 99-06-15  9:30:00 a--o -lh5- 00AB"},
      {1, 5, DosTime(2024, 2, 29, 12, 0, 0), 0x20, true,
       "         1         5 500.0% 24-02-29 12:00:00 a--w -lh5- 00AB"},
      // Sizes of ten digits are set off from what stands before them.
      {4000000000u, 4000000000u, 0, 0x20, true,
       " 4000000000 4000000000 100.0% 80-00-00  0:00:00 a--w -lh5- 00AB"},
      {999999999u, 1000000000u, 0, 0x20, true,
       " 999999999 1000000000 100.0% 80-00-00  0:00:00 a--w -lh5- 00AB"},
  };
  for (const Case& c : cases) {
    lzh::Entry entry = MakeEntry("A.DAT", c.original, c.packed, "-lh5-", 0x00AB, c.dosDateTime);
    entry.attribute = c.attribute;
    entry.hasCrc = c.hasCrc;
    const std::string line = ListEntry(entry, false);
    // "A.DAT" fits the name field, so cutting 14 characters leaves just the statistics.
    EXPECT_EQ(line.substr(14), std::string(c.expected) + "\r\n") << c.expected;
  }
}

TEST(Listing, RatioRoundsToNearestTenthWithoutOverflow) {
  struct Case {
    uint32_t packed, original;
    const char* expected;
  };
  // Halves round up: 1 of 2000 is 0.05% and gives 0.1%, while 1 of 2001 falls just below and gives
  // 0.0%. Anything above 999.9% is held there to keep the field at six characters, as is a packed
  // size over an original size of zero. Sizes near 4,000,000,000 would overflow 32 bits once
  // scaled to tenths of a percent.
  const Case cases[] = {
      {0, 0, "100.0%"},  // an empty file: nothing grew
      {5, 0, "999.9%"},
      {1, 2000, "  0.1%"},
      {1, 2001, "  0.0%"},
      {999, 1000, " 99.9%"},
      {9995, 10000, "100.0%"},
      {1, 8, " 12.5%"},
      {3000000000u, 4000000000u, " 75.0%"},
      {4294967295u, 4294967295u, "100.0%"},
      {4294967295u, 1, "999.9%"},
      {20000, 2, "999.9%"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The packed size comes first here, the reverse of MakeEntry.
    AppendRatio(out, c.packed, c.original);
    EXPECT_EQ(out, c.expected) << c.packed << "/" << c.original;
  }
}

TEST(Listing, ClosingLineAndTotals) {
  ListTotals totals;
  totals.Add(MakeEntry("A", 348288, 300000, "-lh5-", 0, 0));
  totals.Add(MakeEntry("B", 0, 24230, "-lh5-", 0, 0));
  // The ratio is taken from the sums, not averaged over the entries: 324230 / 348288 is 93.1%,
  // although B alone has an original size of zero.
  const std::string text = ListClosing(totals, DosTime(2002, 9, 22, 1, 18, 25));
  EXPECT_EQ(text,
            "--------------  --------  -------- ------ -------- --------\r\n"
            "     2 files      348288    324230  93.1%  2-09-22  1:18:24\r\n");
  // Totals of ten digits stay apart, as the entries' sizes do.
  ListTotals large;
  large.Add(MakeEntry("A", 3000000000u, 2000000000u, "-lh5-", 0, 0));
  large.Add(MakeEntry("B", 3000000000u, 2000000000u, "-lh5-", 0, 0));
  // Skips the line of dashes, 59 characters and CR LF.
  EXPECT_EQ(ListClosing(large, DosTime(2002, 9, 22, 1, 18, 25)).substr(61),
            "     2 files   6000000000 4000000000  66.7%  2-09-22  1:18:24\r\n");
}

// "file" is one letter shorter than "files", so an extra space must make up for it or the totals
// would move left.
TEST(Listing, OneFileIsSingularAndTheColumnsStay) {
  ListTotals totals;
  totals.Add(MakeEntry("A", 0, 0, "-lh0-", 0, 0));
  const std::string text = ListClosing(totals, DosTime(2002, 9, 22, 1, 18, 25));
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            "     1 file            0         0 100.0%  2-09-22  1:18:24\r\n");
}

TEST(Listing, ColumnsCountTerminalWidthThroughTheFilter) {
  struct Case {
    const char* name;
    const char* shown;  // the name and its padding to 12 columns
  };
  // Padding follows the columns shown, not the bytes: the two wide letters and ".TXT" are 10 bytes
  // but 8 columns, so 4 spaces follow. The literals with \x9B are split because a hex escape would
  // otherwise take in the digits 3 and 1.
  const Case cases[] = {
      {"ABC.TXT", "ABC.TXT     "},
      {"\xC3\xA9T\xC3\xA9.TXT", "\xC3\xA9T\xC3\xA9.TXT     "},  // two 2-byte letters, 1 column each
      {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.TXT    "},  // two wide ones
      {"E\xCC\x81.TXT", "E\xCC\x81.TXT       "},  // a combining accent takes no column
      {"\x9B"
       "31mX",
       "?31mX       "},  // not UTF-8: shown as '?'
      {"\xC2\x9B"
       "31mX",
       "?31mX       "},  // the C1 control CSI
      {"A\tB", "A?B         "},
  };
  for (const Case& c : cases) {
    lzh::Entry entry = kHello;
    entry.path = c.name;
    const std::string line = ListEntry(entry, false, &TerminalName);
    // The length is counted in bytes of the expected text, since a shown name may hold multi-byte
    // letters.
    EXPECT_EQ(line.substr(0, 2 + std::string_view(c.shown).size()), std::string("  ") + c.shown)
        << c.shown;
    // The size field must follow at once, which proves that the padding is neither short nor long.
    EXPECT_EQ(line.substr(2 + std::string_view(c.shown).size(), 10), "        12") << c.shown;
  }
  // Without the filter (names in the DOS code page, as the installer reads them) a byte is a
  // column and only control characters change.
  lzh::Entry dos = kHello;
  // Six bytes count as six columns, so six spaces fill the field.
  dos.path = "\x9B\x81.TXT";
  EXPECT_EQ(ListEntry(dos, false).substr(0, 14), "  \x9B\x81.TXT      ");
}

TEST(Listing, TotalsStopAtTheLargestSize) {
  ListTotals totals;
  totals.Add(MakeEntry("A", 4000000000u, 1, "-lh5-", 0, 0));
  totals.Add(MakeEntry("B", 4000000000u, 1, "-lh5-", 0, 0));
  EXPECT_EQ(totals.originalSize, 8000000000u);
  EXPECT_EQ(totals.packedSize, 2u);
  EXPECT_EQ(totals.count, 2u);
  lzh::Entry huge = MakeEntry("C", 0, 1, "-lh5-", 0, 0);
  // MakeEntry takes 32-bit sizes, so larger ones are set on the field afterwards. Only 5 is left
  // below the maximum here, and adding it to the 8,000,000,000 already counted would wrap; the
  // total must stop at the maximum while the count still goes up.
  huge.originalSize = ~lzh::FileSize{0} - 5;
  totals.Add(huge);
  EXPECT_EQ(totals.originalSize, ~lzh::FileSize{0});
  EXPECT_EQ(totals.count, 3u);
  lzh::Entry big = MakeEntry("D", 0, 1, "-lh5-", 0, 0);
  big.originalSize = 4294967297u;
  big.packedSize = 4294967296u;
  const std::string line = ListEntry(big, true);
  EXPECT_NE(line.find("4294967297"), std::string::npos) << line;
  EXPECT_NE(line.find("4294967296 100.0%"), std::string::npos) << line;
  std::string closing = ListClosing(totals, 0);
  EXPECT_NE(closing.find(" 18446744073709551615"), std::string::npos) << closing;
}

TEST(Listing, ControlCharactersCannotForgeLines) {
  lzh::Entry entry = kHello;
  // CR, LF and ESC each become one '?'. A line end kept from the name would split the entry in two
  // for a reader that goes line by line.
  entry.path = "A\r\n------\x1B[2J";
  const std::string text = ListEntry(entry, true);
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "A?"
            "?------?[2J");
  EXPECT_EQ(ListEntry(entry, false).substr(0, 15),
            "  A?"
            "?------?[2J");
}

TEST(Listing, NoFileLineHasNoDashes) {
  EXPECT_EQ(ListNoFile(), "    no file\r\n");
}

}  // namespace
}  // namespace lzhtool
