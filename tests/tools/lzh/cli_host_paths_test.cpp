// Without a drive map the archiver takes host paths as any Linux tool does: absolute paths, ".."
// above the starting directory, names spelt exactly, "--" before names that begin with '-'.
// With DOS_DRIVES set (as the installer always sets it) paths stay DOS paths.
#include <gtest/gtest.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// An empty DOS_DRIVES counts as unset, whatever the environment of the test holds.
const std::vector<std::string> kNoDriveMap = {"DOS_DRIVES="};

class HostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "src/a.txt", "alpha");
    WriteFile(dir_ / "src/deep/b.txt", TextData(3000, 5));
    WriteFile(dir_ / "f.txt", "up here");
    fs::create_directories(dir_ / "sub/inner");
  }
  ToolRun Lzh(const std::vector<std::string>& args, const std::string& in) {
    return RunLzh(args, dir_ / in, kNoDriveMap);
  }
  std::string Abs(const std::string& name) const { return (dir_ / name).string(); }
  ScratchDir dir_;
};

TEST_F(HostPaths, AbsolutePathsAndDotDotReachTheWholeFileSystem) {
  struct Step {
    std::vector<std::string> args;
    std::string in;
    std::string made;  // the file the step must have written, relative to the scratch directory
  };
  const Step steps[] = {
      {{"a", Abs("x.lzh"), Abs("src")}, "sub", "x.lzh"},
      {{"a", "../../up.lzh", "../../f.txt"}, "sub/inner", "up.lzh"},
      {{"a", "../out", "../f.txt"}, "sub", "out.lzh"},
      {{"x", "../x.lzh"}, "sub", "sub/src/deep/b.txt"},
      {{"x", "../../up"}, "sub/inner", "sub/inner/f.txt"},
  };
  for (const Step& step : steps) {
    const ToolRun run = Lzh(step.args, step.in);
    EXPECT_EQ(run.status, 0) << step.args[1] << run.err;
    EXPECT_TRUE(fs::exists(dir_ / step.made)) << step.made;
  }
  EXPECT_FALSE(fs::exists(dir_ / "sub/out.lzh"));
  EXPECT_EQ(ReadFile(dir_ / "sub/src/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dir_ / "sub/inner/f.txt"), "up here");
  // The listing names the archive as it was given, lines end in LF alone and messages use '/'.
  const ToolRun list = Lzh({"l", Abs("x.lzh")}, "sub");
  EXPECT_NE(list.out.find("\nListing of archive : '" + Abs("x.lzh") + "'\n"), std::string::npos)
      << list.out;
  EXPECT_EQ(list.out.find('\r'), std::string::npos) << list.out;
  EXPECT_NE(Lzh({"x", "/m1", "../x"}, "sub").out.find("Extracted src/deep/b.txt"),
            std::string::npos);
}

TEST_F(HostPaths, NamesAreSpeltExactly) {
  WriteFile(dir_ / "README", "upper");
  ToolRun run = Lzh({"a", "x.lzh", "readme"}, ".");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("readme: not found"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "x.lzh"));
  // Without an extension the archive is NAME.lzh, unless NAME.LZH exists.
  ASSERT_EQ(Lzh({"a", "new", "README"}, ".").status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "new.lzh"));
  WriteFile(dir_ / "OLD.LZH", Archive({{"OLD.TXT", "old"}}));
  EXPECT_EQ(Lzh({"t", "OLD"}, ".").status, 0);
  // An existing file without an extension is taken as it is named.
  WriteFile(dir_ / "backup", Archive({{"B.TXT", "bare"}}));
  EXPECT_EQ(Lzh({"p", "backup"}, ".").out, "bare");
  // A DOS device name is an ordinary file here.
  WriteFile(dir_ / "nul.txt", "not a device");
  ASSERT_EQ(Lzh({"a", "nul.lzh", "f.txt"}, ".").status, 0);
  EXPECT_GT(fs::file_size(dir_ / "nul.lzh"), 20u);
}

TEST_F(HostPaths, DotStoresWhatTheDirectoryHolds) {
  for (const auto& [path, in] : std::vector<std::pair<std::string, std::string>>{
           {".", "src"}, {"src/.", "."}, {"./src/./", "."}}) {
    fs::remove(dir_ / "dot.lzh");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    const ToolRun run = Lzh({"a", Abs("dot.lzh"), path}, in);
    ASSERT_EQ(run.status, 0) << path << run.err;
    ASSERT_EQ(Lzh({"x", "../dot.lzh"}, "out").status, 0) << path;
    EXPECT_EQ(TreeContents(dir_ / "out"), TreeContents(dir_ / "src")) << path;
  }
}

TEST_F(HostPaths, NamesOnlyDosForbidsAreStoredAndComeBack) {
  const Files files = {
      {"g++/a+b.txt", "plus"}, {"g++/nul.txt", "not a device"}, {"g++/x[1];y=2,z", "brackets"}};
  for (const auto& [name, data] : files) WriteFile(dir_ / "src" / name, data);
  const ToolRun add = Lzh({"a", "x.lzh", "src/g++"}, ".");
  ASSERT_EQ(add.status, 0) << add.err;
  fs::create_directories(dir_ / "back");
  const ToolRun back = Lzh({"x", "../x.lzh"}, "back");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(TreeContents(dir_ / "back"), files);
  // With DOS paths the same names are refused, as DOS cannot hold them.
  fs::create_directories(dir_ / "dos");
  const ToolRun dos = RunLzh({"x", "..\\x.lzh"}, dir_ / "dos", {"DOS_DRIVES=C=" + Abs("")});
  EXPECT_EQ(dos.status, 1);
  EXPECT_TRUE(TreeContents(dir_ / "dos").empty());
}

TEST_F(HostPaths, DoubleDashEndsTheSwitches) {
  WriteFile(dir_ / "-NAME.TXT", "dash");
  WriteFile(dir_ / "-x1", "looks like a switch");
  const ToolRun run = Lzh({"a", "X.LZH", "--", "-NAME.TXT", "-x1"}, ".");
  ASSERT_EQ(run.status, 0) << run.err;
  fs::create_directories(dir_ / "back");
  ASSERT_EQ(Lzh({"e", "../X.LZH"}, "back").status, 0);
  EXPECT_EQ(TreeContents(dir_ / "back"),
            (Files{{"-NAME.TXT", "dash"}, {"-x1", "looks like a switch"}}));
}

TEST_F(HostPaths, TheBaseDirectoryInEveryForm) {
  ASSERT_EQ(Lzh({"a", "x.lzh", "src"}, ".").status, 0);
  fs::create_directories(dir_ / "exists");
  for (const std::string& base :
       {std::string("slash/"), std::string("back\\"), std::string("exists"), Abs("absolute/")}) {
    const ToolRun run = Lzh({"x", "x.lzh", base, "SRC/A.TXT"}, ".");
    ASSERT_EQ(run.status, 0) << base << run.err;
    std::string dir = base;
    if (dir.back() == '/' || dir.back() == '\\') dir.pop_back();
    EXPECT_EQ(ReadFile(fs::path(dir).is_absolute() ? fs::path(dir) / "src/a.txt"
                                                   : dir_ / dir / "src/a.txt"),
              "alpha")
        << base;
  }
}

TEST_F(HostPaths, AddExpandsTheWildcardsTheShellLeft) {
  WriteFile(dir_ / "src/B.TXT", "bee");
  WriteFile(dir_ / "src/c.dat", "sea");
  WriteFile(dir_ / "src/.hidden.txt", "hidden");
  struct Case {
    std::string pattern;
    Files stored;  // what the archive then holds
  };
  const Case cases[] = {
      {"src/*.txt", {{"B.TXT", "bee"}, {"a.txt", "alpha"}}},
      {"src/?.dat", {{"c.dat", "sea"}}},
      {Abs("src") + "/*",
       {{"B.TXT", "bee"}, {"a.txt", "alpha"}, {"c.dat", "sea"}, {"deep/b.txt", TextData(3000, 5)}}},
      {"src/.*", {{".hidden.txt", "hidden"}}},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "w.lzh");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    const ToolRun run = Lzh({"a", "w.lzh", c.pattern}, ".");
    ASSERT_EQ(run.status, 0) << c.pattern << run.err;
    ASSERT_EQ(Lzh({"x", "../w.lzh"}, "out").status, 0) << c.pattern;
    EXPECT_EQ(TreeContents(dir_ / "out"), c.stored) << c.pattern;
  }
  const ToolRun none = Lzh({"a", "none.lzh", "src/*.none"}, ".");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("src/*.none: no file matches"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.lzh"));
}

TEST_F(HostPaths, NamesReachTheTerminalWithControlCharactersVisible) {
  WriteFile(dir_ / "odd.lzh", Archive({{"A\x1B[2J.TXT", "escape"},
                                       {"B\xC2\x9B"
                                        "31m.TXT",
                                        "C1 control"},
                                       {"C\x9B"
                                        "31m.TXT",
                                        "no UTF-8"},
                                       {"\xC3\xA9t\xC3\xA9.txt", "accents"}}));
  for (const char* command : {"l", "v", "t"}) {
    const ToolRun run = Lzh({command, "odd.lzh"}, ".");
    // t refuses the name with a C0 control character (on standard error), as e and x do.
    const std::string all = run.out + run.err;
    EXPECT_EQ(run.status, *command == 't' ? 1 : 0) << command << run.err;
    EXPECT_EQ(all.find('\x1B'), std::string::npos) << command;
    EXPECT_EQ(all.find('\x9B'), std::string::npos) << command;
    EXPECT_NE(all.find("A?[2J.TXT"), std::string::npos) << command << all;
    EXPECT_NE(run.out.find("B?31m.TXT"), std::string::npos) << command << run.out;
    EXPECT_NE(run.out.find("C?31m.TXT"), std::string::npos) << command << run.out;
    EXPECT_NE(run.out.find("\xC3\xA9t\xC3\xA9.txt"), std::string::npos) << command << run.out;
  }
  EXPECT_NE(Lzh({"t", "odd.lzh"}, ".").out.find("4 entries tested, 1 error"), std::string::npos);
}

TEST(DriveMapPaths, DotDotStopsAtTheRootOfTheDrive) {
  ScratchDir dir;
  WriteFile(dir / "A.LZH", Archive({{"F.TXT", "above the drive"}}));
  WriteFile(dir / "C/HERE/A.LZH", Archive({{"F.TXT", "on the drive"}}));
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + (dir / "C").string()};
  // From C:\HERE, "..\..\A" is C:\A, which does not exist: the file above the drive is
  // unreachable.
  EXPECT_EQ(RunLzh({"x", "..\\..\\A"}, dir / "C/HERE", env).status, 2);
  EXPECT_EQ(RunLzh({"x", "..\\HERE\\A"}, dir / "C/HERE", env).status, 0);
  EXPECT_EQ(ReadFile(dir / "C/HERE/F.TXT"), "on the drive");
  // Names are matched in any case, as on DOS.
  EXPECT_EQ(RunLzh({"t", "a.lzh"}, dir / "C/HERE", env).status, 0);
}

}  // namespace
}  // namespace lzhtest
