// Members and archives past 2 and 4 GB. The archive here is sparse: its big member's data is a
// hole that reads as zeros, so it costs no disk and no time to make, and reading stays cheap as
// long as nothing decodes that member.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "member_builder.h"
#include "tool_harness.h"

namespace lzhtool_sizes_test {
namespace {

using lzhtest::ExtendedMember;
using lzhtest::Member;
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
  // The base header holds the sizes' lower halves, 1 byte: the member is built around its first
  // zero byte, and the rest of its data is the hole behind it.
  ExtendedMember huge;
  huge.name = "BIG.DAT";
  huge.data = std::string(1, '\0');
  std::string sizes;
  for (int i = 0; i < 16; ++i) sizes += static_cast<char>(big >> (8 * (i % 8)));
  huge.extensions = {{0x42, sizes}};
  ExtendedMember behind;
  behind.name = "SMALL.TXT";
  behind.data = small;
  {
    const std::string first = Member(huge);
    std::ofstream out(dir / "work" / "BIG.LZH", std::ios::binary);
    out << first;
    out.seekp(static_cast<std::streamoff>(first.size() - 1 + big));
    out << Member(behind) << '\0';
    ASSERT_TRUE(out.good());
  }
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  ToolRun run = RunLzh({"l", "BIG.LZH"}, dir / "work", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("BIG.DAT      4294967297 4294967297 100.0%"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SMALL.TXT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 files   4294967319 4294967319"), std::string::npos) << run.out;

  run = RunLzh({"x", "BIG.LZH", "SMALL.TXT"}, dir / "work", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "work" / "SMALL.TXT"), small);
}

}  // namespace
}  // namespace lzhtool_sizes_test
