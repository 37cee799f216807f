// The command line as a whole program: usage on a wrong call, help, DOS paths through the drive
// map DOS_DRIVES and host paths without it.
#include <gtest/gtest.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

TEST(Command, AWrongCallGivesAReasonAndTheOneLineUsage) {
  ScratchDir dir;
  WriteFile(dir / "A.LZH", Archive({{"F.TXT", "f"}}));
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"l", "/q1", "A"}, {"e", "A", "-x9"}, {"k", "A"}, {"l"}, {"a", "A"}};
  for (const auto& args : wrong) {
    const ToolRun run = RunLzh(args, dir.path(), {"DOS_DRIVES=C=" + dir.path().string()});
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.err.compare(run.err.find('\n') + 1, 11, "usage: lzh "), 0) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir / "WORK"));
}

TEST(Command, HelpNamesEveryCommandAndSwitchTheParserTakes) {
  ScratchDir dir;
  const ToolRun run = RunLzh({"/?"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(RunLzh({"--help"}, dir.path()).out, run.out);
  // Every line fits an 80-column DOS screen, which wraps a line of 80.
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 79u) << run.out.substr(at, end - at);
  }
  for (const char* command : {"  l ", "  e ", "  x ", "  t ", "  p ", "  a ", "  u ", "  f ",
                              "  m ", "  d ", "v is l /x1"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
  for (char letter : std::string("xpmcanhzrsod")) {
    EXPECT_NE(run.out.find(std::string("  /") + letter), std::string::npos) << letter;
    // ... and the parser really takes it.
    WriteFile(dir / "A.LZH", std::string(1, '\0'));
    EXPECT_EQ(
        RunLzh({"l", std::string("/") + letter + "0", "A"}, dir.path(), {"DOS_DRIVES="}).status, 0)
        << letter;
  }
}

TEST(Command, DosPathsGoThroughTheDriveMapCaseInsensitively) {
  ScratchDir c, d;
  WriteFile(d / "Packages/Pkg.Lzh", Archive({{"F.TXT", "from drive d"}}));
  fs::create_directories(c / "Target");
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + c.path().string() +
                                        ";D=" + d.path().string()};
  const ToolRun run = RunLzh({"e", "d:\\PACKAGES\\PKG", "c:\\target\\"}, c.path(), env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(c / "Target/F.TXT"), "from drive d");
  // The listing names the archive as it was given, in upper case.
  EXPECT_NE(RunLzh({"l", "D:\\packages\\pkg.lzh"}, c.path(), env)
                .out.find("Listing of archive : 'D:\\PACKAGES\\PKG.LZH'"),
            std::string::npos);
  const ToolRun missing = RunLzh({"l", "Q:\\PKG"}, c.path(), env);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Q:\\PKG.LZH"), std::string::npos) << missing.err;
}

TEST(Command, WithoutADriveMapPathsAreTheHostsOwn) {
  ScratchDir dir;
  WriteFile(dir / "HERE/A.LZH", Archive({{"F.TXT", "here"}}));
  const ToolRun run = RunLzh({"x", "A"}, dir / "HERE", {"DOS_DRIVES="});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "HERE/F.TXT"), "here");
  // ".." goes above the starting directory, as in any host tool.
  fs::create_directories(dir / "THERE");
  EXPECT_EQ(RunLzh({"x", "../HERE/A"}, dir / "THERE", {"DOS_DRIVES="}).status, 0);
  EXPECT_EQ(ReadFile(dir / "THERE/F.TXT"), "here");
}

}  // namespace
}  // namespace lzhtest
