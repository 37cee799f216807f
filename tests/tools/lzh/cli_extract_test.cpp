// lzh e / x / t: what is written where, name selection, /m /a /n, and the test command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "member_builder.h"
#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "work");
    members_ = {
        {"R\\READ.TXT", "top level read-me\r\n"},
        {"R\\DOCS\\READ.TXT", "the documentation\r\n"},
        {"R\\DOCS\\SUB\\DEEP.DAT", TextData(5000, 3)},
        {"R\\EMPTY.DAT", ""},
    };
    members_[2].dosDateTime = DosDateTime(2001, 2, 3, 4, 5, 6);
    WriteFile(dir_ / "PKG.LZH", Archive(members_));
  }
  // Drive C is the scratch directory; the tool runs in C:\WORK.
  ToolRun Lzh(std::vector<std::string> args, const std::string& in = "work") {
    return RunLzh(args, dir_ / in, {"DOS_DRIVES=C=" + dir_.path().string()});
  }
  Files Work() const { return TreeContents(dir_ / "work"); }

  ScratchDir dir_;
  std::vector<RawMember> members_;
};

TEST_F(Extraction, XRestoresTheStoredTree) {
  const ToolRun run = Lzh({"x", "..\\PKG"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Work(), (Files{{"R/DOCS/READ.TXT", members_[1].data},
                           {"R/DOCS/SUB/DEEP.DAT", members_[2].data},
                           {"R/EMPTY.DAT", ""},
                           {"R/READ.TXT", members_[0].data}}));
  // Stamped with the stored date: 2001-02-03 04:05:06 (2-second steps), read as local (UTC).
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "work/R/DOCS/SUB/DEEP.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 981173106);
  EXPECT_NE(run.out.find("R\\DOCS\\SUB\\DEEP.DAT"), std::string::npos) << run.out;
}

TEST_F(Extraction, EDropsTheDirectoriesAndWithX1KeepsThem) {
  const ToolRun flat = Lzh({"e", "/m1", "C:\\PKG.LZH"});
  EXPECT_EQ(flat.status, 0) << flat.err;
  // Both READ.TXT land on one name; with /m1 the later entry wins.
  EXPECT_EQ(
      Work(),
      (Files{{"DEEP.DAT", members_[2].data}, {"EMPTY.DAT", ""}, {"READ.TXT", members_[1].data}}));
  ScratchDir other;
  fs::create_directories(other / "w");
  const ToolRun paths =
      RunLzh({"e", "/x1", "C:\\PKG.LZH"}, other / "w",
             {"DOS_DRIVES=D=" + other.path().string() + ";C=" + dir_.path().string()});
  EXPECT_EQ(paths.status, 0) << paths.err;
  EXPECT_EQ(TreeContents(other / "w").size(), 4u);
  EXPECT_TRUE(fs::exists(other / "w/R/DOCS/SUB/DEEP.DAT"));
}

TEST_F(Extraction, InstallerCallExtractsTheOneEntryByItsFullPath) {
  fs::create_directories(dir_ / "APP/DOCS");
  const ToolRun run = Lzh({"e", "/p1m1c1a1n2", "C:\\PKG.LZH", "R\\DOCS\\READ.TXT"}, "APP/DOCS");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");  // /n2: nothing per file
  EXPECT_EQ(TreeContents(dir_ / "APP"), (Files{{"DOCS/READ.TXT", members_[1].data}}));
}

TEST_F(Extraction, NameSelection) {
  struct Case {
    std::vector<std::string> args;
    Files expected;
  };
  const std::string deep = members_[2].data;
  const std::vector<Case> cases = {
      // /p1 and a bare name: only a top-level entry, and there is none.
      {{"x", "/p1", "..\\PKG", "READ.TXT"}, {}},
      {{"x", "/p1", "..\\PKG", "r/read.txt"}, {{"R/READ.TXT", members_[0].data}}},
      // Without /p1 a bare name matches in every directory.
      {{"x", "..\\PKG", "read.txt"},
       {{"R/DOCS/READ.TXT", members_[1].data}, {"R/READ.TXT", members_[0].data}}},
      {{"x", "..\\PKG", "*.DAT"}, {{"R/DOCS/SUB/DEEP.DAT", deep}, {"R/EMPTY.DAT", ""}}},
      {{"x", "..\\PKG", "R\\DOCS\\*"}, {{"R/DOCS/READ.TXT", members_[1].data}}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "work");
    fs::create_directories(dir_ / "work");
    const ToolRun run = Lzh(c.args);
    EXPECT_EQ(Work(), c.expected) << c.args.back();
    EXPECT_EQ(run.status, c.expected.empty() ? 1 : 0) << c.args.back() << run.err;
  }
}

struct StopCase {
  std::vector<std::string> args;
  int status;
  Files written;
};

// Each case in a directory of its own below dir, drive C; a run that fails fatally says fault.
void RunStopCases(const ScratchDir& dir, const std::vector<StopCase>& cases,
                  const std::string& fault = "") {
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path work = dir / ("w" + std::to_string(i));
    fs::create_directories(work);
    const ToolRun run = RunLzh(cases[i].args, work, env);
    EXPECT_EQ(run.status, cases[i].status) << i << run.err;
    EXPECT_EQ(TreeContents(work), cases[i].written) << i;
    if (cases[i].status == 2 && !fault.empty()) {
      EXPECT_NE(run.err.find(fault), std::string::npos) << i << run.err;
    }
  }
}

// Whole-path names without wildcards stand for one entry each: the walk ends once all are
// found, so a second entry of the same path and anything after it are not looked at; the test
// command still walks to the end.
TEST(ExtractionStop, APlainWholePathTakesTheFirstEntryOfThatPath) {
  ScratchDir dir;
  std::string archive =
      Archive({{"A\\ONE.TXT", "first"}, {"A\\ONE.TXT", "second"}, {"A\\TWO.TXT", "two"}});
  archive.resize(archive.size() - 1);  // no end mark
  archive += "\x05garbage";            // a damaged header after the entries
  WriteFile(dir / "D.LZH", archive);
  RunStopCases(
      dir,
      {
          {{"e", "/p1m1", "..\\D", "A\\ONE.TXT"}, 0, {{"ONE.TXT", "first"}}},
          {{"x", "..\\D", "a\\one.txt"}, 0, {{"A/ONE.TXT", "first"}}},
          // Until every name is found the walk goes on, and meets the damage.
          {{"x", "..\\D", "A\\ONE.TXT", "A\\NONE.TXT"}, 2, {{"A/ONE.TXT", "first"}}},
          // A name with wildcards, or a bare name without /p1, may select many: the walk goes on.
          {{"e", "/m1", "..\\D", "ONE.TXT"}, 2, {{"ONE.TXT", "second"}}},
          {{"x", "/m1", "..\\D", "A\\ONE.TX?"}, 2, {{"A/ONE.TXT", "second"}}},
      });
  fs::create_directories(dir / "t");
  const ToolRun test =
      RunLzh({"t", "..\\D", "A\\ONE.TXT"}, dir / "t", {"DOS_DRIVES=C=" + dir.path().string()});
  EXPECT_EQ(test.status, 2) << test.err;
  EXPECT_NE(test.err.find("header at offset"), std::string::npos) << test.err;
}

// e and x with names check the header CRC of the entries they take, not of those they pass: a
// header whose CRC alone is wrong stops the entry it belongs to, and the test command, but not
// the extraction of another entry.
TEST(ExtractionStop, AHeaderCrcIsCheckedForTheEntriesTaken) {
  ScratchDir dir;
  ExtendedMember one, two;
  one.name = "ONE.TXT";
  two.name = "TWO.TXT";
  one.directory = two.directory = "D\xFF";
  one.data = "one";
  two.data = "two";
  std::string damaged = Member(one);
  damaged[27] = static_cast<char>(damaged[27] ^ 0x40);  // the stored header CRC (extension 0x00)
  WriteFile(dir / "C.LZH", damaged + ExtendedArchive({two}));
  RunStopCases(dir,
               {
                   {{"e", "/p1m1c1a1n2", "..\\C", "D\\TWO.TXT"}, 0, {{"TWO.TXT", "two"}}},
                   {{"x", "..\\C", "D\\TWO.TXT"}, 0, {{"D/TWO.TXT", "two"}}},
                   {{"e", "/p1m1c1a1n2", "..\\C", "D\\ONE.TXT"}, 2, {}},
                   {{"t", "..\\C", "D\\TWO.TXT"}, 2, {}},
               },
               "header CRC error (header at offset 0)");
}

TEST_F(Extraction, ANameThatSelectsNothingIsReported) {
  const ToolRun run = Lzh({"x", "..\\PKG", "R\\DEEP.DAT", "R\\READ.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("R\\DEEP.DAT"), std::string::npos) << run.err;
  EXPECT_EQ(Work(), (Files{{"R/READ.TXT", members_[0].data}}));
}

TEST_F(Extraction, ExistingFilesFollowSwitchM) {
  WriteFile(dir_ / "work/DEEP.DAT", "mine");
  ToolRun run = Lzh({"e", "..\\PKG", "DEEP.DAT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "work/DEEP.DAT"), "mine");
  EXPECT_EQ(Lzh({"e", "/s1", "..\\PKG", "DEEP.DAT"}).err, "");  // /s1: no "skipped" message

  run = Lzh({"e", "/m2", "..\\PKG", "DEEP.DAT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "work/DEEP.DAT"), "mine");
  EXPECT_EQ(ReadFile(dir_ / "work/DEEP.000"), members_[2].data);
  run = Lzh({"e", "/m2", "..\\PKG", "DEEP.DAT"});
  EXPECT_EQ(ReadFile(dir_ / "work/DEEP.001"), members_[2].data);

  run = Lzh({"e", "/m1", "..\\PKG", "DEEP.DAT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "work/DEEP.DAT"), members_[2].data);
}

TEST_F(Extraction, BaseDirectoryAfterTheArchive) {
  const ToolRun run = Lzh({"x", "C:\\PKG", "C:\\OUT\\", "R\\READ.TXT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TreeContents(dir_ / "OUT"), (Files{{"R/READ.TXT", members_[0].data}}));
  EXPECT_TRUE(Work().empty());
}

// Attribute bits never keep an entry in the archive: hidden and system files are extracted, and
// so are the entries of other systems that put bits of their own in the attribute byte (Amiga
// LhA's protection bits read as hidden, system and read-only). /a1 decides only whether the DOS
// attributes are set: here, read-only as a file without write permission, for DOS makers' entries.
TEST(ExtractionAttributes, EveryEntryIsExtractedAndA1SetsTheDosAttributes) {
  ScratchDir dir;
  RawMember hidden{"HIDDEN.SYS", "h"};
  hidden.attribute = 0x22;
  RawMember system{"SYSTEM.SYS", "s"};
  system.attribute = 0x24;
  RawMember readOnly{"READONLY.TXT", "r"};
  readOnly.attribute = 0x21;
  ExtendedMember amiga;
  amiga.level = 1;
  amiga.osId = 'A';
  amiga.name = "Amiga.info";
  amiga.data = "protection bits";
  amiga.attribute = 0x07;
  ExtendedMember dosLevel1;
  dosLevel1.level = 1;
  dosLevel1.osId = 'M';
  dosLevel1.name = "RO1.TXT";
  dosLevel1.data = "level 1 read-only";
  dosLevel1.extensions = {{0x40, Le16(0x21)}};
  WriteFile(dir / "A.LZH", Level0Member(hidden) + Level0Member(system) + Level0Member(readOnly) +
                               ExtendedArchive({amiga, dosLevel1}));
  const Files expected = {{"Amiga.info", "protection bits"},
                          {"HIDDEN.SYS", "h"},
                          {"READONLY.TXT", "r"},
                          {"RO1.TXT", "level 1 read-only"},
                          {"SYSTEM.SYS", "s"}};
  const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
  for (const char* command : {"e", "x"}) {
    for (const char* switches : {"/a0", "/a1"}) {
      const fs::path out = dir / (std::string(command) + (switches + 1));
      fs::create_directories(out);
      const ToolRun run = RunLzh({command, switches, "..\\A"}, out, env);
      EXPECT_EQ(run.status, 0) << command << switches << run.err;
      EXPECT_EQ(TreeContents(out), expected) << command << switches;
      const bool a1 = switches[2] == '1';
      for (const auto& [name, data] : expected) {
        struct stat info {};
        ASSERT_EQ(stat((out / name).c_str(), &info), 0) << name;
        const bool readOnlyEntry = name == "READONLY.TXT" || name == "RO1.TXT";
        EXPECT_EQ((info.st_mode & 0222) == 0, a1 && readOnlyEntry) << command << switches << name;
      }
    }
  }
}

TEST_F(Extraction, TestCommandChecksEveryEntry) {
  ToolRun run = Lzh({"t", "..\\PKG"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Tested    R/DOCS/SUB/DEEP.DAT\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("4 entries tested, no errors\r\n"), std::string::npos) << run.out;
  EXPECT_TRUE(Work().empty());

  std::vector<RawMember> damaged = members_;
  damaged[1].crc = Crc16(damaged[1].data) ^ 0x0100;
  WriteFile(dir_ / "BAD.LZH", Archive(damaged));
  run = Lzh({"t", "..\\BAD"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("R/DOCS/READ.TXT: CRC error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("4 entries tested, 1 error\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Tested    R/DOCS/READ.TXT"), std::string::npos);
}

// An -lh5- block of one symbol, a match of 256 bytes from the spaces the window starts with,
// in members that state 100 bytes: the match is cut at the stated size and the CRC decides, as
// lhasa does.
TEST_F(Extraction, AFinalMatchPastTheStatedSizeIsCutAndTheCrcDecides) {
  const std::string match256("\x00\x01\x00\x00\x1f\xd0\x00", 7);
  const std::string spaces(100, ' ');
  RawMember sound{"SOUND.TXT", match256, "-lh5-"};
  sound.originalSize = 100;
  sound.crc = Crc16(spaces);
  RawMember wrong = sound;
  wrong.name = "WRONG.TXT";
  wrong.crc = Crc16(std::string(256, ' '));
  WriteFile(dir_ / "CUT.LZH", Archive({sound, wrong}));

  ToolRun run = Lzh({"x", "..\\CUT"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("WRONG.TXT: CRC error"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("SOUND.TXT"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "work" / "SOUND.TXT"), spaces);

  // The judge among the reference tools reads both members the same way (jlha does not: it
  // writes the whole match, 256 bytes, and says nothing).
  fs::create_directories(dir_ / "lhasa");
  ToolRun peer = RunProgram("lhasa", {"x", "../CUT.LZH"}, dir_ / "lhasa");
  if (peer.status == 127) GTEST_SKIP() << "lhasa not installed";
  EXPECT_EQ(peer.status, 1) << peer.out << peer.err;
  EXPECT_EQ(ReadFile(dir_ / "lhasa" / "sound.txt"), spaces) << peer.out;
}

TEST_F(Extraction, N2SilencesThePerFileLines) {
  EXPECT_NE(Lzh({"x", "..\\PKG"}).out, "");
  fs::remove_all(dir_ / "work/R");
  const ToolRun quiet = Lzh({"x", "-n2", "..\\PKG"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(Work().size(), 4u);
}

}  // namespace
}  // namespace lzhtest
