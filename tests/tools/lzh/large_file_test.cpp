// Real files past 2 and 4 GB through lzh a and t, and through the reference archivers. The files
// are sparse (holes of zeros) and stored (/z1): every byte is read, copied and checked, but
// nothing is compressed, which takes minutes at these sizes. The archives take the disk space
// of their files while the test runs; the tests take about 20 seconds and run in the release
// build only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_harness.h"

namespace lzhtool_large_file_test {
namespace {

namespace fs = std::filesystem;
using lzhtest::RunLzh;
using lzhtest::RunProgram;
using lzhtest::ScratchDir;
using lzhtest::ToolRun;

void MakeSparse(const fs::path& path, uintmax_t size) {
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) std::fclose(f);
  }
  fs::resize_file(path, size);
}

// 4,294,967,297 bytes: the sizes go into extension 0x42 of a level 2 header whatever level was
// asked for. lhasa does not read that extension; jlha does.
TEST(LargeFile, Over4GBIsAddedListedAndTested) {
  ScratchDir dir;
  MakeSparse(dir / "BIG.DAT", 4294967297u);
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  ToolRun run = RunLzh({"a", "/z1", "BIG.LZH", "BIG.DAT"}, dir.path(), env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  run = RunLzh({"l", "BIG.LZH"}, dir.path(), env);
  EXPECT_NE(run.out.find("4294967297"), std::string::npos) << run.out;
  run = RunLzh({"t", "BIG.LZH"}, dir.path(), env);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Tested    BIG.DAT"), std::string::npos) << run.out;

  ToolRun peer = RunProgram("jlha", {"v", "BIG.LZH"}, dir.path());
  if (peer.status == 127) GTEST_SKIP() << "jlha not installed";
  EXPECT_NE(peer.out.find("4294967297"), std::string::npos) << peer.out << peer.err;
  peer = RunProgram("jlha", {"t", "BIG.LZH"}, dir.path());
  EXPECT_NE(peer.out.find("BIG.DAT\t- Tested"), std::string::npos) << peer.out << peer.err;
}

// 2,147,483,649 bytes: past a signed 32-bit size but within the base header's fields, so the
// judge among the reference archivers tests it, CRC and all.
TEST(LargeFile, Over2GBIsTestedByLhasa) {
  ScratchDir dir;
  MakeSparse(dir / "MID.DAT", 2147483649u);
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  ToolRun run = RunLzh({"a", "/z1", "MID.LZH", "MID.DAT"}, dir.path(), env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  fs::remove(dir / "MID.DAT");
  ToolRun peer = RunProgram("lhasa", {"t", "MID.LZH"}, dir.path());
  if (peer.status == 127) GTEST_SKIP() << "lhasa not installed";
  EXPECT_EQ(peer.status, 0) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("mid.dat\t- Tested"), std::string::npos) << peer.out << peer.err;
}

}  // namespace
}  // namespace lzhtool_large_file_test
