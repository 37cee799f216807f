// Members and archives past 2 and 4 GB. The archive here is sparse: its big member's data is a
// hole that reads as zeros, so it costs no disk and no time to make, and reading stays cheap as
// long as nothing decodes that member.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tool_harness.h"

namespace lzhtool_sizes_test {
namespace {

using lzhtest::Crc16;
using lzhtest::Level2Header;
using lzhtest::ReadFile;
using lzhtest::RunLzh;
using lzhtest::ScratchDir;
using lzhtest::ToolRun;

// A stored member of 4,294,967,297 zero bytes (its sizes in extension 0x42; the CRC-16 of zeros
// is 0), then a small one that starts past 4 GB into the archive.
TEST(LargeArchive, AMemberOver4GBIsListedAndTheOneBehindItExtracts) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "work");
  const uint64_t big = 4294967297u;
  const std::string small = "behind four gigabytes\n";
  const std::string first = Level2Header("BIG.DAT", "-lh0-", big, big, 0);
  {
    std::ofstream out(dir / "work" / "BIG.LZH", std::ios::binary);
    out << first;
    out.seekp(static_cast<std::streamoff>(first.size() + big));
    out << Level2Header("SMALL.TXT", "-lh0-", small.size(), small.size(), Crc16(small)) << small
        << '\0';
    ASSERT_TRUE(out.good());
  }
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  ToolRun run = RunLzh({"l", "BIG.LZH"}, dir / "work", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("BIG.DAT     42949672974294967297 100.0%"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SMALL.TXT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 files  42949673194294967319"), std::string::npos) << run.out;

  run = RunLzh({"x", "BIG.LZH", "SMALL.TXT"}, dir / "work", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "work" / "SMALL.TXT"), small);
}

}  // namespace
}  // namespace lzhtool_sizes_test
