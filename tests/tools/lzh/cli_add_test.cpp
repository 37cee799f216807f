// lzh a: what is stored (paths, case, methods, levels, directories), replacing entries, and the
// archive written under a temporary name.
#include <gtest/gtest.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// The stored path and method of every entry, from "lzh v".
std::vector<std::pair<std::string, std::string>> Entries(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t at = 0;
  // Five heading lines come before the entries. Each entry then takes two lines, the path and its
  // statistics, until a rule of dashes ends the list.
  for (int skip = 0; skip < 5; ++skip) at = listing.find("\r\n", at) + 2;
  while (listing.compare(at, 6, "------") != 0 && at < listing.size()) {
    const size_t nameEnd = listing.find("\r\n", at);
    const size_t statsEnd = listing.find("\r\n", nameEnd + 2);
    const std::string stats = listing.substr(nameEnd + 2, statsEnd - nameEnd - 2);
    // The method is the five characters from offset 65 of the statistics line. A change to the
    // listing's layout must be followed here, and substr throws if the line is shorter than 65
    // characters.
    entries.emplace_back(listing.substr(at, nameEnd - at), stats.substr(65, 5));
    at = statsEnd + 2;
  }
  return entries;
}

// Builds a small source tree in a scratch directory and runs the tool on it. The files cover text
// that compresses, random data that does not, and sizes of zero and one byte. OLD.ZIP holds
// compressible text, so when it is stored uncompressed beside a compressed README.TXT, its name
// has decided that and not its content. The names are in lower and mixed case to show the change
// to upper case, and void is a directory without files.
class Adding : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "src/app/readme.txt", TextData(4000, 1));
    WriteFile(dir_ / "src/app/Sub/data.bin", RandomData(3000, 2));
    WriteFile(dir_ / "src/app/Sub/deeper/x.c", TextData(70000, 3));
    WriteFile(dir_ / "src/app/empty", "");
    WriteFile(dir_ / "src/app/one", "1");
    WriteFile(dir_ / "src/app/old.zip", TextData(2000, 4));
    fs::create_directories(dir_ / "src/app/void");
    fs::create_directories(dir_ / "out");
  }
  // Drive C is the scratch directory, so C:\SRC\APP is dir_/src/app. The second argument is the
  // directory below it to run in; tests that extract pass "out" and reach the archive as ..\NAME.
  ToolRun Lzh(std::vector<std::string> args, const std::string& in = "") {
    return RunLzh(args, in.empty() ? dir_.path() : dir_ / in,
                  {"DOS_DRIVES=C=" + dir_.path().string()});
  }
  std::vector<std::pair<std::string, std::string>> Listed(const std::string& archive) {
    const ToolRun run = Lzh({"v", archive});
    EXPECT_EQ(run.status, 0) << run.err;
    return Entries(run.out);
  }
  ScratchDir dir_;
};

TEST_F(Adding, StoresTheTreeRelativeToTheParentInUpperCase) {
  const ToolRun run = Lzh({"a", "NEW", "C:\\SRC\\APP"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Listed("NEW"), (std::vector<std::pair<std::string, std::string>>{
                               {"APP/EMPTY", "-lh0-"},
                               {"APP/OLD.ZIP", "-lh5-"},
                               {"APP/ONE", "-lh0-"},
                               {"APP/README.TXT", "-lh5-"},
                               {"APP/SUB/DATA.BIN", "-lh0-"},  // random data: not smaller
                               {"APP/SUB/DEEPER/X.C", "-lh5-"},
                           }));
  const ToolRun back = Lzh({"x", "..\\NEW"}, "out");
  EXPECT_EQ(back.status, 0) << back.err;
  // The trees differ in letter case, and void was not stored, so this comparison needs a digest
  // that passes over both.
  EXPECT_EQ(TreeDigest(dir_ / "out", true), TreeDigest(dir_ / "src", true));
  // No temporary file is left beside the archive.
  for (const auto& item : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(item.path().filename().string().find("~LZH"), std::string::npos);
  }
}

// Files named one by one are stored under their bare names, without APP/, and are listed in the
// order given: README.TXT before OLD.ZIP.
TEST_F(Adding, SwitchZChoosesWhatIsStored) {
  ASSERT_EQ(Lzh({"a", "/z1", "ALL", "SRC\\APP\\README.TXT", "SRC\\APP\\OLD.ZIP"}).status, 0);
  EXPECT_EQ(Listed("ALL"), (std::vector<std::pair<std::string, std::string>>{
                               {"README.TXT", "-lh0-"}, {"OLD.ZIP", "-lh0-"}}));
  ASSERT_EQ(Lzh({"a", "/z2", "SOME", "SRC\\APP\\README.TXT", "SRC\\APP\\OLD.ZIP"}).status, 0);
  EXPECT_EQ(Listed("SOME"), (std::vector<std::pair<std::string, std::string>>{
                                {"README.TXT", "-lh5-"}, {"OLD.ZIP", "-lh0-"}}));
}

TEST_F(Adding, HeaderLevelFollowsSwitchH) {
  // The empty switch stands for the default, which must give the same level 1 as /h1.
  for (const auto& [level, switchText] :
       std::vector<std::pair<int, std::string>>{{0, "/h0"}, {1, ""}, {1, "/h1"}, {2, "/h2"}}) {
    // Each round has to create its archive anew, because adding to an existing one would bring in
    // entries written at the level before.
    fs::remove(dir_ / "LEVEL.LZH");
    std::vector<std::string> args = {"a", "LEVEL", "SRC\\APP"};
    // The switch goes between the command and the archive name.
    if (!switchText.empty()) args.insert(args.begin() + 1, switchText);
    ASSERT_EQ(Lzh(args).status, 0) << switchText;
    const std::string bytes = ReadFile(dir_ / "LEVEL.LZH");
    // The level is the byte at offset 20 of the first header, so the length is checked before it
    // is read.
    ASSERT_GT(bytes.size(), 21u);
    EXPECT_EQ(bytes[20], level) << switchText;
    EXPECT_EQ(bytes.back(), '\0');  // the end mark
    EXPECT_EQ(Lzh({"t", "LEVEL"}).status, 0) << switchText;
    // Files left from the round before could make the digests agree even if this extraction wrote
    // nothing.
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    EXPECT_EQ(Lzh({"x", "..\\LEVEL"}, "out").status, 0) << switchText;
    EXPECT_EQ(TreeDigest(dir_ / "out", true), TreeDigest(dir_ / "src", true)) << switchText;
  }
}

TEST_F(Adding, DirectoriesBecomeEntriesOnlyWithD1) {
  ASSERT_EQ(Lzh({"a", "PLAIN", "SRC\\APP"}).status, 0);
  for (const auto& [name, method] : Listed("PLAIN")) EXPECT_NE(method, "-lhd-") << name;
  ASSERT_EQ(Lzh({"a", "/d1", "DIRS", "SRC\\APP"}).status, 0);
  const auto entries = Listed("DIRS");
  for (const char* directory : {"APP/", "APP/SUB/", "APP/SUB/DEEPER/", "APP/VOID/"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        std::pair<std::string, std::string>{directory, "-lhd-"}),
              entries.end())
        << directory;
  }
  ASSERT_EQ(Lzh({"x", "..\\DIRS"}, "out").status, 0);
  // VOID holds no file whose path could bring it back, so only its own entry can have created it.
  EXPECT_TRUE(fs::is_directory(dir_ / "out/APP/VOID"));
}

TEST_F(Adding, AddingAgainReplacesTheEntryOfTheSamePath) {
  ASSERT_EQ(Lzh({"a", "ARC", "SRC\\APP"}).status, 0);
  WriteFile(dir_ / "src/app/readme.txt", "second version");
  WriteFile(dir_ / "more/EXTRA.TXT", "extra");
  // The detour through .. must come down to the same stored path, APP/README.TXT, or the old entry
  // would stay beside the new one.
  ASSERT_EQ(Lzh({"a", "ARC", "SRC\\APP\\..\\APP", "MORE\\EXTRA.TXT"}).status, 0);
  const auto entries = Listed("ARC");
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.first == "APP/README.TXT"; }),
            1);
  // The six files of the tree and EXTRA.TXT; an entry that was doubled instead of replaced would
  // raise the count.
  EXPECT_EQ(entries.size(), 7u);
  ASSERT_EQ(Lzh({"x", "..\\ARC"}, "out").status, 0);
  EXPECT_EQ(ReadFile(dir_ / "out/APP/README.TXT"), "second version");
  EXPECT_EQ(ReadFile(dir_ / "out/EXTRA.TXT"), "extra");
}

TEST_F(Adding, TheArchiveIsNotAddedToItself) {
  ASSERT_EQ(Lzh({"a", "C:\\SRC\\APP\\SELF", "C:\\SRC\\APP"}).status, 0);
  // The second run is the one that finds a finished SELF.LZH inside the tree it is adding.
  ASSERT_EQ(Lzh({"a", "C:\\SRC\\APP\\SELF", "C:\\SRC\\APP"}).status, 0);
  for (const auto& [name, method] : Listed("C:\\SRC\\APP\\SELF")) {
    EXPECT_EQ(name.find("SELF"), std::string::npos) << name;
  }
}

TEST_F(Adding, NamesDosCannotHoldAndLinksAreSkippedWithAMessage) {
  // DOS does not allow a plus sign in a file name.
  WriteFile(dir_ / "src/app/a+b.txt", "plus");
  fs::create_symlink(dir_ / "src/app/readme.txt", dir_ / "src/app/link.txt");
  const ToolRun run = Lzh({"a", "ARC", "SRC\\APP"});
  // Status 1 reports the skipped files, yet the archive is still written with the six others.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a+b.txt"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("link.txt"), std::string::npos) << run.err;
  EXPECT_EQ(Listed("ARC").size(), 6u);
}

// /o picks the compression method; files that do not get smaller are stored all the same.
TEST_F(Adding, SwitchOChoosesTheMethod) {
  // A dash introduces a switch just as a slash does.
  const std::pair<const char*, const char*> cases[] = {
      {"/o5", "-lh5-"}, {"/o6", "-lh6-"}, {"/o7", "-lh7-"}, {"-o7", "-lh7-"}};
  for (const auto& [option, method] : cases) {
    // The archive is named after the digit, /o5 giving M5. Both spellings of o7 give M7, so the
    // last round replaces the entries of the one before and must still list two.
    const std::string archive = std::string("M") + (option + 2);
    ASSERT_EQ(Lzh({"a", option, archive, "SRC\\APP\\SUB"}).status, 0) << option;
    EXPECT_EQ(Listed(archive), (std::vector<std::pair<std::string, std::string>>{
                                   {"SUB/DATA.BIN", "-lh0-"}, {"SUB/DEEPER/X.C", method}}))
        << option;
    const ToolRun tested = Lzh({"t", archive});
    EXPECT_EQ(tested.status, 0) << option << tested.out << tested.err;
  }
  // A refused method ends the run with status 2, names the switch in the message and creates no
  // archive.
  for (const char* refused : {"/o", "/o1", "/o2", "/o4"}) {
    const ToolRun run = Lzh({"a", refused, "NONE", "SRC\\APP"});
    EXPECT_EQ(run.status, 2) << refused;
    EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "NONE.LZH")) << refused;
  }
}

TEST_F(Adding, RefusalsLeaveTheArchiveAsItWas) {
  ASSERT_EQ(Lzh({"a", "ARC", "SRC\\APP\\ONE"}).status, 0);
  const std::string before = ReadFile(dir_ / "ARC.LZH");
  // The bare /o is refused with a message naming -lh1-. This run and the next, whose source does
  // not exist, are followed by one comparison that covers both.
  ToolRun run = Lzh({"a", "/o", "ARC", "SRC\\APP"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("-lh1-"), std::string::npos) << run.err;
  run = Lzh({"a", "ARC", "SRC\\NOSUCH"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(dir_ / "ARC.LZH"), before);
  // A damaged archive is not rewritten.
  WriteFile(dir_ / "BAD.LZH", before.substr(0, before.size() / 2));
  // Half of a valid archive breaks off before its end. The source files exist here, so the refusal
  // with status 2 comes from the archive alone.
  run = Lzh({"a", "BAD", "SRC\\APP"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFile(dir_ / "BAD.LZH"), before.substr(0, before.size() / 2));
}

// A source that does not exist gives status 1 and no archive, unlike a directory that exists but
// holds no files, which succeeds.
TEST_F(Adding, NothingFoundMakesNoArchive) {
  const ToolRun run = Lzh({"a", "X", "NOTHERE"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("NOTHERE: not found"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "X.LZH"));
}

TEST_F(Adding, AnEmptyTreeMakesAnArchiveWithNoEntries) {
  ASSERT_EQ(Lzh({"a", "EMPTY", "SRC\\APP\\VOID"}).status, 0);
  // With no entries, the archive is just the end mark, a single zero byte, and listing it must
  // still work.
  EXPECT_EQ(ReadFile(dir_ / "EMPTY.LZH"), std::string(1, '\0'));
  const ToolRun run = Lzh({"l", "EMPTY"});
  EXPECT_NE(run.out.find("    no file\r\n"), std::string::npos);
}

}  // namespace
}  // namespace lzhtest
