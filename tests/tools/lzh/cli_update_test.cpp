// u, f, m, d and p, and "Replaced": each change writes a new archive and replaces the old one
// only once it is complete, so a failure leaves the old one as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

class Updating : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "d/old.txt", "old");
    WriteFile(dir_ / "d/same.txt", "same");
    Age("d/old.txt", 3600);
    Age("d/same.txt", 3600);
    ASSERT_EQ(Lzh({"a", "x.lzh", "d"}).status, 0);
  }
  // Moves a file's time seconds into the past.
  void Age(const std::string& name, int seconds) {
    fs::last_write_time(dir_ / name,
                        fs::last_write_time(dir_ / name) - std::chrono::seconds(seconds));
  }
  ToolRun Lzh(const std::vector<std::string>& args) {
    return RunLzh(args, dir_.path(), {"DOS_DRIVES="});
  }
  // What x.lzh holds, extracted afresh.
  Files Held() {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    const ToolRun run = RunLzh({"x", "../x.lzh"}, dir_ / "out", {"DOS_DRIVES="});
    EXPECT_EQ(run.status, 0) << run.err;
    return TreeContents(dir_ / "out");
  }
  ScratchDir dir_;
};

TEST_F(Updating, AddReportsReplacedForAPathStoredAlready) {
  WriteFile(dir_ / "d/new.txt", "new");
  const ToolRun run = Lzh({"a", "x.lzh", "d"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Added     d/new.txt"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Replaced  d/old.txt"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Added     d/old.txt"), std::string::npos) << run.out;
}

TEST_F(Updating, UAddsWhatIsNewOrNewerAndFOnlyFreshens) {
  WriteFile(dir_ / "d/old.txt", "changed");  // now newer than its entry
  WriteFile(dir_ / "d/new.txt", "new");
  const ToolRun fresh = Lzh({"f", "x.lzh", "d"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(fresh.out, "Replaced  d/old.txt\n");
  EXPECT_EQ(Held(), (Files{{"d/old.txt", "changed"}, {"d/same.txt", "same"}}));
  const ToolRun update = Lzh({"u", "x.lzh", "d"});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.out, "Added     d/new.txt\n");
  EXPECT_EQ(Held(),
            (Files{{"d/new.txt", "new"}, {"d/old.txt", "changed"}, {"d/same.txt", "same"}}));
  // Nothing newer: the archive is not rewritten at all.
  const auto before = fs::last_write_time(dir_ / "x.lzh");
  const std::string bytes = ReadFile(dir_ / "x.lzh");
  EXPECT_EQ(Lzh({"u", "x.lzh", "d"}).out, "");
  EXPECT_EQ(ReadFile(dir_ / "x.lzh"), bytes);
  EXPECT_EQ(fs::last_write_time(dir_ / "x.lzh"), before);
  // f needs an archive to freshen.
  EXPECT_EQ(Lzh({"f", "none.lzh", "d"}).status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "none.lzh"));
}

TEST_F(Updating, MDeletesTheSourcesOnlyOnceTheyAreStored) {
  WriteFile(dir_ / "m/one.txt", "one");
  WriteFile(dir_ / "m/sub/two.txt", "two");
  const ToolRun run = Lzh({"m", "x.lzh", "m"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "m"));
  EXPECT_EQ(Held(), (Files{{"d/old.txt", "old"},
                           {"d/same.txt", "same"},
                           {"m/one.txt", "one"},
                           {"m/sub/two.txt", "two"}}));
  // When the new archive cannot be made, nothing is deleted (ADamagedArchiveIsNeverRewritten).
}

TEST_F(Updating, DDeletesTheNamedEntries) {
  ToolRun run = Lzh({"d", "x.lzh", "d/old.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Deleted   d/old.txt\n");
  EXPECT_EQ(Held(), (Files{{"d/same.txt", "same"}}));
  // A name that selects nothing is reported, and the archive is left as it was.
  const std::string bytes = ReadFile(dir_ / "x.lzh");
  run = Lzh({"d", "x.lzh", "NOSUCH.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("NOSUCH.TXT"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "x.lzh"), bytes);
  // Wildcards delete every entry they select; the archive is then empty.
  ASSERT_EQ(Lzh({"d", "x.lzh", "*.txt"}).status, 0);
  EXPECT_EQ(ReadFile(dir_ / "x.lzh"), std::string(1, '\0'));
}

TEST_F(Updating, ADamagedArchiveIsNeverRewritten) {
  const std::string bytes = ReadFile(dir_ / "x.lzh");
  const std::string damaged = bytes.substr(0, bytes.size() - 3);
  WriteFile(dir_ / "x.lzh", damaged);
  WriteFile(dir_ / "d/new.txt", "new");
  for (const char* command : {"a", "u", "f", "m", "d"}) {
    const ToolRun run = Lzh({command, "x.lzh", std::string(command) == "d" ? "*" : "d"});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(ReadFile(dir_ / "x.lzh"), damaged) << command;
    EXPECT_TRUE(fs::exists(dir_ / "d/new.txt")) << command;
  }
}

TEST_F(Updating, PPrintsTheEntriesByteForByte) {
  const std::string binary = RandomData(70000, 9) + std::string("\r\n\0\x1b[2J", 7);
  WriteFile(dir_ / "bin.dat", binary);
  WriteFile(dir_ / "text.txt", TextData(50000, 4));
  ASSERT_EQ(Lzh({"a", "p.lzh", "bin.dat", "text.txt"}).status, 0);
  ToolRun run = Lzh({"p", "p.lzh", "bin.dat"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, binary);
  run = Lzh({"p", "p.lzh"});
  EXPECT_EQ(run.out, binary + TextData(50000, 4));
  // A damaged entry: its error on standard error, a failing status.
  std::string bytes = ReadFile(dir_ / "p.lzh");
  bytes[bytes.size() - 100] ^= 0x55;
  WriteFile(dir_ / "p.lzh", bytes);
  run = Lzh({"p", "p.lzh", "text.txt"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("text.txt"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lzhtest
