// Archives of other systems' makers that lhasa extracts: stored paths with a leading separator or
// a drive letter, Amiga file comments after a NUL in the name, and Mac members wrapped in
// MacBinary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "member_builder.h"
#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

bool HasTool(const char* name) {
  return RunProgram("sh", {"-c", std::string("command -v ") + name}, fs::current_path()).status ==
         0;
}

class Foreign : public ::testing::Test {
 protected:
  ToolRun Lzh(const std::vector<std::string>& args, const std::string& in) {
    fs::create_directories(dir_ / in);
    return RunLzh(args, dir_ / in, {"DOS_DRIVES=C=" + dir_.path().string()});
  }
  ScratchDir dir_;
};

// Paths that start at a root or a drive extract below the current directory, as lhasa and tar
// put them, with one notice for each kind of prefix; "." and ".." after the prefix stay refused.
TEST_F(Foreign, LeadingSeparatorsAndDriveLettersAreDropped) {
  std::vector<RawMember> members = {
      {"\\ROOT.TXT", "leading backslash"},
      {"/UNIX/ROOT.TXT", "leading slash"},
      {"C:DRIVE.TXT", "drive letter"},
      {"C:\\DOS\\DRIVE.TXT", "drive and root"},
      {"\\\\TWICE.TXT", "two separators"},
      {"\\..\\EVIL.TXT", "root then up"},
      {"d:\\LOWER\\CASE.TXT", "lower-case drive"},
  };
  ExtendedMember level2;
  level2.name = "MAC.TXT";
  level2.directory = std::string("\xFFVOLUME\xFF", 8);  // an empty first component
  level2.data = "level 2 root";
  WriteFile(dir_ / "ROOTS.LZH",
            Archive(members).substr(0, Archive(members).size() - 1) + ExtendedArchive({level2}));
  const ToolRun x = Lzh({"x", "..\\ROOTS"}, "x");
  EXPECT_EQ(x.status, 1) << x.err;  // the ".." entry
  const Files expected = {
      {"DOS/DRIVE.TXT", "drive and root"},    {"DRIVE.TXT", "drive letter"},
      {"LOWER/CASE.TXT", "lower-case drive"}, {"ROOT.TXT", "leading backslash"},
      {"TWICE.TXT", "two separators"},        {"UNIX/ROOT.TXT", "leading slash"},
      {"VOLUME/MAC.TXT", "level 2 root"},
  };
  EXPECT_EQ(TreeContents(dir_ / "x"), expected);
  for (const char* notice : {"leading \"/\" removed", "leading \"C:\" removed",
                             "leading \"C:/\" removed", "leading \"//\" removed",
                             "leading \"d:/\" removed", "EVIL.TXT: refused: \".\" or \"..\""}) {
    EXPECT_NE(x.err.find(notice), std::string::npos) << notice << "\n" << x.err;
  }
  // Each kind of prefix is told once, however many entries carry it.
  EXPECT_EQ(x.err.find("leading \"/\" removed"), x.err.rfind("leading \"/\" removed")) << x.err;
  // e drops the directories anyway; a name selects the entry by its path below the root.
  const ToolRun e = Lzh({"e", "..\\ROOTS", "DOS\\DRIVE.TXT"}, "e");
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(TreeContents(dir_ / "e"), (Files{{"DRIVE.TXT", "drive and root"}}));
  if (HasTool("lhasa")) {
    fs::create_directories(dir_ / "lhasa");
    RunProgram("lhasa", {"xq", "../ROOTS.LZH"}, dir_ / "lhasa");
    const Files theirs = TreeContents(dir_ / "lhasa", true);
    for (const auto& [name, data] : TreeContents(dir_ / "x", true)) {
      if (name.rfind("lower/", 0) == 0 || name == "drive.txt" || name == "dos/drive.txt") {
        continue;  // lhasa keeps a drive letter as a directory named "c:"
      }
      // Named again: clang 14 lets no lambda capture a structured binding.
      const std::string& wanted = name;
      const auto same = std::find_if(theirs.begin(), theirs.end(),
                                     [&](const auto& file) { return file.first == wanted; });
      ASSERT_NE(same, theirs.end()) << name;
      EXPECT_EQ(same->second, data) << name;
    }
  }
}

TEST_F(Foreign, AbsolutePathOfTheCorpusExtractsBelowTheTarget) {
  const fs::path archive = fs::path(LZH_CORPUS_DIR) / "archives/regression/abspath.lzh";
  if (!fs::exists(archive)) GTEST_SKIP() << "no corpus at " << archive;
  fs::copy_file(archive, dir_ / "ABS.LZH");
  const ToolRun run = Lzh({"x", "..\\ABS"}, "out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("leading \"/\" removed"), std::string::npos) << run.err;
  const Files files = TreeContents(dir_ / "out");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, "tmp/absolute_path.txt");
  EXPECT_EQ(files[0].second.size(), 46u);
}

// Amiga LhA stores a file's comment after a NUL in the name field (of any level's name): the
// file is named by what comes before it, and v shows the comment at the end of the entry's
// statistics line, so that each entry still takes two lines.
TEST_F(Foreign, AmigaCommentsEndTheNameAndShowInTheLongListing) {
  ExtendedMember level1;
  level1.level = 1;
  level1.osId = 'A';
  level1.name = std::string("Level1.txt\0first comment", 24);
  level1.data = "one";
  ExtendedMember level2;
  level2.osId = 'A';
  level2.name = std::string("Level2.txt\0second comment", 25);
  level2.data = "two";
  const std::string level0 = Level0Member({std::string("LEVEL0.TXT\0third", 16), "zero"});
  WriteFile(dir_ / "AMIGA.LZH", level0 + Member(level1) + ExtendedArchive({level2}));
  const ToolRun x = Lzh({"x", "..\\AMIGA"}, "x");
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(TreeContents(dir_ / "x"),
            (Files{{"LEVEL0.TXT", "zero"}, {"Level1.txt", "one"}, {"Level2.txt", "two"}}));
  const std::string v = Lzh({"v", "..\\AMIGA"}, "x").out;
  const std::pair<const char*, const char*> commented[] = {
      {"LEVEL0.TXT", "third"}, {"Level1.txt", "first comment"}, {"Level2.txt", "second comment"}};
  for (const auto& [name, comment] : commented) {
    // The name line, then the statistics line from column 14 with the comment after the CRC.
    const size_t nameLine = v.find(std::string("\r\n") + name + "\r\n");
    ASSERT_NE(nameLine, std::string::npos) << name << "\n" << v;
    const size_t start = nameLine + std::string(name).size() + 4;
    const std::string line = v.substr(start, v.find("\r\n", start) - start);
    EXPECT_EQ(line.substr(0, 14), std::string(14, ' ')) << line;
    EXPECT_EQ(line.substr(60, 11), "a--w -lh0- ") << line;
    EXPECT_EQ(line.substr(75), std::string("  ") + comment) << line;
  }
  const std::string l = Lzh({"l", "..\\AMIGA"}, "x").out;
  EXPECT_EQ(l.find("comment"), std::string::npos) << l;
  if (HasTool("lhasa")) {
    fs::create_directories(dir_ / "lhasa");
    ASSERT_EQ(RunProgram("lhasa", {"xq", "../AMIGA.LZH"}, dir_ / "lhasa").status, 0);
    EXPECT_EQ(TreeContents(dir_ / "lhasa", true), TreeContents(dir_ / "x", true));
  }
}

// A MacBinary header: version 0, the name, type and creator, the fork lengths and the dates, as
// MacLHA puts it before a member's data.
std::string MacBinary(const std::string& name, const std::string& dataFork,
                      const std::string& resourceFork, uint32_t macModified) {
  std::string header(128, '\0');
  header[1] = static_cast<char>(name.size());
  header.replace(2, name.size(), name);
  header.replace(0x41, 8, "TEXTttxt");
  auto be32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  be32(0x53, static_cast<uint32_t>(dataFork.size()));
  be32(0x57, static_cast<uint32_t>(resourceFork.size()));
  be32(0x5B, macModified);
  be32(0x5F, macModified);
  // The forks follow each other; the whole is padded to a multiple of 128 bytes, which is what
  // lhasa's test of the member's size expects of MacLHA.
  std::string stream = header + dataFork + resourceFork;
  stream.resize((stream.size() + 127) / 128 * 128, '\0');
  return stream;
}

// Members of Mac makers (OS ID 'm') lose a MacBinary header that agrees with the entry and keep
// the data fork (the resource fork when there is no data fork); anything that does not agree is
// extracted whole, as lhasa decides. The test command checks the whole stream's CRC.
TEST_F(Foreign, MacBinaryMembersExtractTheirDataFork) {
  constexpr uint32_t kMacEpoch = 2082844800;  // seconds from 1904 to 1970
  const uint32_t unixTime = 1262304000;       // 2010-01-01 00:00:00
  const uint32_t dosTime = DosDateTime(2010, 1, 1, 0, 0, 0);
  const std::string data = "the data fork\n", resource = "the resource fork";
  struct Case {
    const char* name;  // also the expected result: 'D' data, 'R' resource, 'W' whole
    uint8_t level;
    char osId;
    std::string stream;
    char expected;
  };
  const uint32_t macLocal = unixTime + kMacEpoch + 9 * 3600;  // Tokyo's wall clock
  std::string badZeros = MacBinary("ZEROS.TXT", data, resource, macLocal);
  badZeros[0x65] = 1;
  std::string wrongSize = MacBinary("SIZE.TXT", data, resource, macLocal);
  wrongSize[0x55] = 0x01;  // 256 bytes more data fork than the member holds
  const std::vector<Case> cases = {
      {"BOTH.TXT", 2, 'm', MacBinary("BOTH.TXT", data, resource, macLocal), 'D'},
      {"LEVEL1.TXT", 1, 'm', MacBinary("LEVEL1.TXT", data, resource, unixTime + kMacEpoch), 'D'},
      {"RSRC.TXT", 2, 'm', MacBinary("RSRC.TXT", "", resource, macLocal), 'R'},
      {"NAME.TXT", 2, 'm', MacBinary("OTHER.TXT", data, resource, macLocal), 'W'},
      {"UNIX.TXT", 2, 'U', MacBinary("UNIX.TXT", data, resource, macLocal), 'W'},
      {"LATE.TXT", 2, 'm', MacBinary("LATE.TXT", data, resource, macLocal + 6 * 3600), 'W'},
      {"ZEROS.TXT", 2, 'm', badZeros, 'W'},
      {"SIZE.TXT", 2, 'm', wrongSize, 'W'},
      {"SHORT.TXT", 2, 'm', std::string(127, '\0'), 'W'},
  };
  std::vector<ExtendedMember> members;
  for (const Case& c : cases) {
    ExtendedMember m;
    m.level = c.level;
    m.osId = c.osId;
    m.name = c.name;
    m.data = c.stream;
    m.time = c.level == 1 ? dosTime : unixTime;
    members.push_back(m);
  }
  WriteFile(dir_ / "MAC.LZH", ExtendedArchive(members));
  const ToolRun x = Lzh({"x", "..\\MAC"}, "x");
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(Lzh({"t", "..\\MAC"}, "x").status, 0);
  const bool lhasa = HasTool("lhasa");
  if (lhasa) {
    fs::create_directories(dir_ / "lhasa");
    ASSERT_EQ(RunProgram("lhasa", {"xq", "../MAC.LZH"}, dir_ / "lhasa").status, 0);
  }
  for (const Case& c : cases) {
    const std::string expected = c.expected == 'D' ? data : c.expected == 'R' ? resource : c.stream;
    const std::string got = ReadFile(dir_ / "x" / c.name);
    EXPECT_EQ(got, expected) << c.name;
    // p prints what x writes.
    EXPECT_EQ(Lzh({"p", "..\\MAC", c.name}, "x").out, expected) << c.name;
    if (lhasa) {
      EXPECT_EQ(ReadFile(dir_ / "lhasa" / c.name), got) << c.name;
    }
  }
}

}  // namespace
}  // namespace lzhtest
