// lzh l / l /x1 / v: the exact lines, read back by the installer from "~FILES.LST".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {

// Goes from the top nibble down and keeps leading zeros: 0x0A3F gives "0A3F", the four-digit form
// of the CRC column.
std::string Hex4(uint16_t value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  return out;
}

// A std::string rather than an array, so that the tests can join literals to it with +. It names
// the archive FIX.LZH, so only listings of an archive by that name can be compared with it.
const std::string kHeader =
    "\r\n"
    "Listing of archive : 'FIX.LZH'\r\n"
    "\r\n"
    "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC\r\n"
    "--------------  --------  -------- ------ -------- -------- ---- ----- ----\r\n";

// Each test gets a fresh fixture, and so its own scratch directory and archive. The three members
// differ in path depth, date, attribute and size, so that their lines cover the column formats.
class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = TextData(1000, 7);
    RawMember hello{"SUBDIR\\SUBDIR2\\HELLO.TXT", "hello world\n"};
    RawMember data{"DATA.BIN", data_};
    data.dosDateTime = DosDateTime(2002, 9, 21, 13, 5, 8);
    // Read-only (0x01) plus archive (0x20), listed as "a--o" where the other members show "a--w".
    data.attribute = 0x21;
    RawMember empty{"APP\\EMPTY", ""};
    empty.dosDateTime = DosDateTime(1999, 12, 31, 23, 59, 58);
    WriteFile(dir_ / "FIX.LZH", Archive({hello, data, empty}));
    // Must follow the write, which would otherwise leave the current time on the file: the closing
    // line shows the archive's own modification time.
    SetArchiveTime(dir_ / "FIX.LZH");
  }
  // 2003-04-05 06:07:08 UTC; the tool runs with TZ=UTC.
  static void SetArchiveTime(const std::filesystem::path& path) {
    struct utimbuf times {
      1049522828, 1049522828
    };
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }
  ToolRun Lzh(std::vector<std::string> args) {
    return RunLzh(args, dir_.path(), {"DOS_DRIVES=C=" + dir_.path().string()});
  }
  // Everything after the 14-column name field, which the caller supplies. Members are stored
  // unpacked, so both sizes are 1000. The CRC comes from data_, which SetUp must have filled.
  std::string DataStatistics() const {
    return "      1000      1000 100.0%  2-09-21 13:05:08 a--o -lh0- " + Hex4(Crc16(data_));
  }

  ScratchDir dir_;
  std::string data_;
};

// The sizes are sums over the fixture's members: 12 + 1000 + 0 = 1012.
const char kTotals[] =
    "--------------  --------  -------- ------ -------- --------\r\n"
    "     3 files        1012      1012 100.0%  3-04-05  6:07:08\r\n";

TEST_F(ListFixture, FullPathsTwoLinesPerEntry) {
  const ToolRun run = Lzh({"l", "/x1", "FIX"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kHeader +
                         "SUBDIR/SUBDIR2/HELLO.TXT\r\n"
                         "                      12        12 100.0% 10-01-01  0:00:00 a--w "
                         "-lh0- 9778\r\n"
                         "DATA.BIN\r\n"
                         "              " +
                         DataStatistics() +
                         "\r\n"
                         "APP/EMPTY\r\n"
                         "                       0         0 100.0% 99-12-31 23:59:58 a--w "
                         "-lh0- 0000\r\n" +
                         kTotals);
  // v has to print the same as l /x1, and the switch may also follow the archive name and start
  // with a dash.
  EXPECT_EQ(Lzh({"v", "FIX.LZH"}).out, run.out);
  EXPECT_EQ(Lzh({"l", "FIX", "-x1"}).out, run.out);
}

// "+ " stands before a name whose directory is left out. The archive is given as "fix" but still
// shown as FIX.LZH.
TEST_F(ListFixture, OneLinePerEntryMarksDirectories) {
  const ToolRun run = Lzh({"l", "fix"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kHeader +
                         "+ HELLO.TXT           12        12 100.0% 10-01-01  0:00:00 a--w "
                         "-lh0- 9778\r\n"
                         "  DATA.BIN    " +
                         DataStatistics() +
                         "\r\n"
                         "+ EMPTY                0         0 100.0% 99-12-31 23:59:58 a--w "
                         "-lh0- 0000\r\n" +
                         kTotals);
}

TEST_F(ListFixture, NamesSelectWhatIsListed) {
  // The member is stored in upper case, so this also checks that names match regardless of case.
  const ToolRun run = Lzh({"l", "/x1", "FIX", "subdir\\subdir2\\hello.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("SUBDIR/SUBDIR2/HELLO.TXT\r\n"), std::string::npos);
  EXPECT_EQ(run.out.find("DATA.BIN"), std::string::npos);
  EXPECT_NE(run.out.find("     1 file           12        12 100.0%"), std::string::npos);
}

TEST(ListEmpty, NoEntriesGiveTheNoFileLineAndNoClosingLine) {
  // A file of no bytes, and one holding just the zero byte that ends an archive.
  for (const std::string& bytes : {std::string(), std::string(1, '\0')}) {
    ScratchDir dir;
    WriteFile(dir / "FIX.LZH", bytes);
    const ToolRun run =
        RunLzh({"l", "/x1", "FIX"}, dir.path(), {"DOS_DRIVES=C=" + dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kHeader + "    no file\r\n");
  }
}

TEST(ListDamaged, AnArchiveCutShortHasNoClosingLine) {
  ScratchDir dir;
  std::string bytes = Archive({{"A.TXT", "first"}, {"B.TXT", TextData(300, 1)}});
  // B.TXT ends in 300 stored bytes, so losing 100 cuts into its data and leaves A.TXT whole.
  bytes.resize(bytes.size() - 100);
  WriteFile(dir / "CUT.LZH", bytes);
  const ToolRun run =
      RunLzh({"l", "/x1", "CUT"}, dir.path(), {"DOS_DRIVES=C=" + dir.path().string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("A.TXT\r\n"), std::string::npos);
  // Matches only the rule above the totals; the header's rule goes on with the attribute, type and
  // CRC columns.
  EXPECT_EQ(run.out.find("-------- --------\r\n"), std::string::npos);
  EXPECT_EQ(run.out.find(" files "), std::string::npos);
  EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lzhtest
