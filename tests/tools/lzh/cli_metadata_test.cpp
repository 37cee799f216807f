// What extracted files keep besides their data: times (UTC ones exact to the second in any time
// zone, DOS ones as local time), the listing's local time, directory times set after their
// contents, and Unix modes without the set-ID bits. lhasa is the judge where it is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "member_builder.h"
#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

bool HasTool(const char* name) {
  return RunProgram("sh", {"-c", std::string("command -v ") + name}, fs::current_path()).status ==
         0;
}

void SetTime(const fs::path& path, int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

int64_t TimeOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0xFFFFFFFFu;
  return info.st_mode & 07777;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// 2023-11-14 22:13:21 UTC: an odd second, which a DOS time cannot hold.
constexpr int64_t kOddSecond = 1700000001;

// The zones the tests run in, with the local date and time of kOddSecond as the DOS listing
// shows it (even seconds). Newfoundland is half an hour off the hour.
struct Zone {
  const char* tz;
  const char* listed;
};
constexpr Zone kZones[] = {
    {"UTC", "23-11-14 22:13:20"},
    {"Asia/Tokyo", "23-11-15  7:13:20"},
    {"America/St_Johns", "23-11-14 18:43:20"},
};

class Times : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "src"); }
  ToolRun Lzh(const std::vector<std::string>& args, const std::string& in, const char* tz) {
    fs::create_directories(dir_ / in);
    return RunLzh(args, dir_ / in,
                  {"DOS_DRIVES=C=" + dir_.path().string(), std::string("TZ=") + tz});
  }
  // lhasa's extraction of an archive of the scratch directory into a fresh "lhasa" folder.
  int Lhasa(const std::string& archive, const char* tz) {
    fs::remove_all(dir_ / "lhasa");
    fs::create_directories(dir_ / "lhasa");
    return RunProgram("lhasa", {"xq", "../" + archive}, dir_ / "lhasa", {std::string("TZ=") + tz})
        .status;
  }
  ScratchDir dir_;
};

// lzh a /h2 stores the file's real UTC second, whatever the zone; lzh and lhasa both give it
// back exactly, and the listing shows it in local time.
TEST_F(Times, Level2KeepsTheUtcSecondInEveryZone) {
  WriteFile(dir_ / "src/F.TXT", "level two\n");
  SetTime(dir_ / "src/F.TXT", kOddSecond);
  for (const Zone& zone : kZones) {
    SCOPED_TRACE(zone.tz);
    fs::remove(dir_ / "L2.LZH");
    ASSERT_EQ(Lzh({"a", "/h2", "..\\L2", "F.TXT"}, "src", zone.tz).status, 0);
    const std::string archive = ReadFile(dir_ / "L2.LZH");
    EXPECT_EQ(archive.substr(15, 4), Le32(kOddSecond));

    fs::remove_all(dir_ / "ours");
    ASSERT_EQ(Lzh({"x", "..\\L2"}, "ours", zone.tz).status, 0);
    EXPECT_EQ(TimeOf(dir_ / "ours/F.TXT"), kOddSecond);
    const ToolRun listed = Lzh({"l", "..\\L2"}, "ours", zone.tz);
    EXPECT_NE(listed.out.find(zone.listed), std::string::npos) << listed.out;

    if (HasTool("lhasa")) {
      ASSERT_EQ(Lhasa("L2.LZH", zone.tz), 0);
      EXPECT_EQ(TimeOf(dir_ / "lhasa/f.txt"), kOddSecond);
    }
  }
}

// jlha's level 2 archives carry the UTC second too: lzh x restores it in any zone. jlha's level
// 1 archives carry the local DOS time of the zone they were made in.
TEST_F(Times, JlhaArchivesExtractAtTheirStoredTime) {
  if (!HasTool("jlha")) GTEST_SKIP() << "jlha not installed";
  WriteFile(dir_ / "src/F.TXT", "made by jlha\n");
  SetTime(dir_ / "src/F.TXT", kOddSecond);
  for (const Zone& zone : kZones) {
    SCOPED_TRACE(zone.tz);
    const std::string tz = std::string("TZ=") + zone.tz;
    for (const char* level : {"1", "2"}) {
      fs::remove(dir_ / "J.LZH");
      ASSERT_EQ(
          RunProgram("jlha", {std::string("c") + level, "../J.LZH", "F.TXT"}, dir_ / "src", {tz})
              .status,
          0);
      fs::remove_all(dir_ / "ours");
      ASSERT_EQ(Lzh({"x", "..\\J"}, "ours", zone.tz).status, 0);
      // A DOS time keeps even seconds only.
      EXPECT_EQ(TimeOf(dir_ / "ours/F.TXT"), level[0] == '2' ? kOddSecond : kOddSecond - 1)
          << "level " << level;
      const ToolRun listed = Lzh({"l", "..\\J"}, "ours", zone.tz);
      EXPECT_NE(listed.out.find(zone.listed), std::string::npos) << level << "\n" << listed.out;
    }
  }
}

// Levels 0 and 1 store local DOS time: lzh a writes the local wall clock and lzh x reads it in
// the local zone, as lhasa does. The same archive lists the same wall-clock time in any zone.
TEST_F(Times, DosTimesAreLocalTime) {
  WriteFile(dir_ / "src/F.TXT", "dos time\n");
  SetTime(dir_ / "src/F.TXT", kOddSecond);
  for (const Zone& zone : kZones) {
    SCOPED_TRACE(zone.tz);
    for (const char* level : {"/h0", "/h1"}) {
      fs::remove(dir_ / "D.LZH");
      ASSERT_EQ(Lzh({"a", level, "..\\D", "F.TXT"}, "src", zone.tz).status, 0);
      fs::remove_all(dir_ / "ours");
      ASSERT_EQ(Lzh({"x", "..\\D"}, "ours", zone.tz).status, 0);
      EXPECT_EQ(TimeOf(dir_ / "ours/F.TXT"), kOddSecond - 1) << level;
      EXPECT_NE(Lzh({"l", "..\\D"}, "ours", zone.tz).out.find(zone.listed), std::string::npos);
      if (HasTool("lhasa")) {
        ASSERT_EQ(Lhasa("D.LZH", zone.tz), 0);
        EXPECT_EQ(TimeOf(dir_ / "lhasa/f.txt"), kOddSecond - 1) << level;
      }
    }
  }
  // A fixed DOS time, 2010-01-01 00:00:00, is that wall-clock time wherever it is read.
  WriteFile(dir_ / "FIXED.LZH", Archive({{"FIXED.TXT", "fixed"}}));
  const std::pair<const char*, int64_t> readings[] = {{"UTC", 1262304000},
                                                      {"Asia/Tokyo", 1262304000 - 9 * 3600}};
  for (const auto& [tz, expected] : readings) {
    fs::remove_all(dir_ / "ours");
    ASSERT_EQ(Lzh({"x", "..\\FIXED"}, "ours", tz).status, 0);
    EXPECT_EQ(TimeOf(dir_ / "ours/FIXED.TXT"), expected) << tz;
    EXPECT_NE(Lzh({"l", "..\\FIXED"}, "ours", tz).out.find("10-01-01  0:00:00"), std::string::npos);
  }
}

// LHa for UNIX gives level 1 members a Unix time in extension 0x54 (and level 0 members one in
// their extended area); it is UTC and wins over the DOS time beside it, as in lhasa.
TEST_F(Times, UnixTimeOfLevels0And1IsUtc) {
  ExtendedMember level1;
  level1.level = 1;
  level1.name = "EXT54.TXT";
  level1.data = "extension 0x54\n";
  level1.time = DosDateTime(2010, 1, 1, 0, 0, 0);
  level1.extensions = {{0x54, Le32(kOddSecond)}};
  // Level 0 of LHa for UNIX: 'U', a version byte, time_t, mode, uid and gid after the CRC.
  RawMember level0{"UNIX0.TXT", "level 0 extended area\n"};
  std::string withArea = Level0Member(level0);
  const std::string area =
      std::string("U\0", 2) + Le32(kOddSecond) + Le16(0100644) + Le16(0) + Le16(0);
  withArea.insert(24 + level0.name.size(), area);
  withArea[0] = static_cast<char>(withArea[0] + area.size());
  const size_t headerEnd = static_cast<unsigned char>(withArea[0]) + 2u;
  withArea[1] = static_cast<char>(HeaderSum(withArea.substr(0, headerEnd)));
  WriteFile(dir_ / "U.LZH", Member(level1) + withArea + std::string(1, '\0'));
  for (const Zone& zone : kZones) {
    SCOPED_TRACE(zone.tz);
    fs::remove_all(dir_ / "ours");
    const ToolRun run = Lzh({"x", "..\\U"}, "ours", zone.tz);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TimeOf(dir_ / "ours/EXT54.TXT"), kOddSecond);
    EXPECT_EQ(TimeOf(dir_ / "ours/UNIX0.TXT"), kOddSecond);
    const std::string listed = Lzh({"l", "..\\U"}, "ours", zone.tz).out;
    EXPECT_EQ(Occurrences(listed, zone.listed), 2u) << listed;
    if (HasTool("lhasa")) {
      ASSERT_EQ(Lhasa("U.LZH", zone.tz), 0);
      EXPECT_EQ(TimeOf(dir_ / "lhasa/EXT54.TXT"), kOddSecond);
    }
  }
}

// u and f compare a file with a level 2 entry by their UTC seconds, so the zone does not move
// the line between older and newer, and one second counts.
TEST_F(Times, UpdateComparesUtcSecondsWithLevel2Entries) {
  WriteFile(dir_ / "src/F.TXT", "version 1\n");
  // Stored at an even second; one second later is the same DOS time but a newer file.
  const int64_t stored = kOddSecond - 1;
  const std::pair<int64_t, bool> cases[] = {
      {stored - 3600, false}, {stored, false}, {stored + 1, true}};
  for (const auto& [time, replaced] : cases) {
    for (const char* command : {"u", "f"}) {
      fs::remove(dir_ / "U2.LZH");
      SetTime(dir_ / "src/F.TXT", stored);
      ASSERT_EQ(Lzh({"a", "/h2", "..\\U2", "F.TXT"}, "src", "Asia/Tokyo").status, 0);
      SetTime(dir_ / "src/F.TXT", time);
      const ToolRun run = Lzh({command, "/h2", "..\\U2", "F.TXT"}, "src", "Asia/Tokyo");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.find("Replaced") != std::string::npos, replaced)
          << command << " " << time << "\n"
          << run.out;
    }
  }
}

// Directory entries get their stored time once their contents are in place (writing a file
// into a directory changes its time), on every header level, as lhasa gives them.
TEST_F(Times, DirectoryEntriesGetTheirTimeAfterTheirContents) {
  WriteFile(dir_ / "src/D/F.TXT", "inside\n");
  WriteFile(dir_ / "src/D/SUB/G.TXT", "deeper\n");
  fs::create_directories(dir_ / "src/D/EMPTY");
  SetTime(dir_ / "src/D/F.TXT", kOddSecond);
  SetTime(dir_ / "src/D/SUB/G.TXT", kOddSecond);
  SetTime(dir_ / "src/D/SUB", 1500000000);
  SetTime(dir_ / "src/D/EMPTY", 1400000000);
  SetTime(dir_ / "src/D", 1600000000);
  for (const char* level : {"/h0", "/h1", "/h2"}) {
    SCOPED_TRACE(level);
    fs::remove(dir_ / "T.LZH");
    ASSERT_EQ(Lzh({"a", "/d1", level, "..\\T", "D"}, "src", "Asia/Tokyo").status, 0);
    fs::remove_all(dir_ / "ours");
    const ToolRun run = Lzh({"x", "..\\T"}, "ours", "Asia/Tokyo");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TimeOf(dir_ / "ours/D"), 1600000000);
    EXPECT_EQ(TimeOf(dir_ / "ours/D/SUB"), 1500000000);
    EXPECT_EQ(TimeOf(dir_ / "ours/D/EMPTY"), 1400000000);
    if (HasTool("lhasa")) {
      ASSERT_EQ(Lhasa("T.LZH", "Asia/Tokyo"), 0);
      // lhasa folds the DOS names to lower case.
      EXPECT_EQ(TimeOf(dir_ / "lhasa/d"), 1600000000);
      EXPECT_EQ(TimeOf(dir_ / "lhasa/d/sub"), 1500000000);
      EXPECT_EQ(TimeOf(dir_ / "lhasa/d/empty"), 1400000000);
    }
  }
}

// Unix modes from extension 0x50 (levels 1 and 2) and from the level 0 extended area come back,
// except that set-user-ID, set-group-ID and (on files) the sticky bit never do. lhasa restores
// the same permission bits.
TEST(Modes, StoredUnixModesAreRestoredWithoutSetIdBits) {
  struct Case {
    const char* name;
    uint16_t stored;
    unsigned expected;
    bool directory;
  };
  const Case cases[] = {
      {"setuid.sh", 0104755, 0755, false}, {"setgid.sh", 0102750, 0750, false},
      {"private", 0100600, 0600, false},   {"shared", 0100666, 0666, false},
      {"sticky", 0101777, 0777, false},    {"readonly", 0100444, 0444, false},
      {"tmpdir", 041777, 01777, true},     {"groupdir", 042755, 0755, true},
      {"closed", 040700, 0700, true},
  };
  ScratchDir dir;
  for (const int level : {1, 2}) {
    SCOPED_TRACE(level);
    std::vector<ExtendedMember> members;
    for (const Case& c : cases) {
      ExtendedMember m;
      m.level = static_cast<uint8_t>(level);
      m.time = level == 1 ? DosDateTime(2020, 2, 2, 2, 2, 2) : 1580608922;
      if (c.directory) {
        m.method = "-lhd-";
        m.directory = std::string(c.name) + '\xFF';
      } else {
        m.name = c.name;
        m.data = std::string("mode of ") + c.name;
      }
      m.extensions = {{0x50, Le16(c.stored)}};
      members.push_back(m);
    }
    WriteFile(dir / "M.LZH", ExtendedArchive(members));
    fs::remove_all(dir / "ours");
    fs::create_directories(dir / "ours");
    const ToolRun run =
        RunLzh({"x", "..\\M"}, dir / "ours", {"DOS_DRIVES=C=" + dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const bool lhasa = HasTool("lhasa");
    if (lhasa) {
      fs::remove_all(dir / "lhasa");
      fs::create_directories(dir / "lhasa");
      ASSERT_EQ(RunProgram("lhasa", {"xq", "../M.LZH"}, dir / "lhasa").status, 0);
    }
    for (const Case& c : cases) {
      const unsigned mode = ModeOf(dir / "ours" / c.name);
      EXPECT_EQ(mode, c.expected) << c.name << std::oct << " got " << mode;
      if (lhasa) {
        EXPECT_EQ(ModeOf(dir / "lhasa" / c.name) & 0777, mode & 0777) << c.name;
      }
    }
  }
  // A DOS archive has no modes: files get the usual ones of new files.
  WriteFile(dir / "DOS.LZH", Archive({{"PLAIN.TXT", "plain"}}));
  fs::remove_all(dir / "ours");
  fs::create_directories(dir / "ours");
  ASSERT_EQ(RunLzh({"x", "..\\DOS"}, dir / "ours", {"DOS_DRIVES=C=" + dir.path().string()}).status,
            0);
  EXPECT_EQ(ModeOf(dir / "ours/PLAIN.TXT") & 07111, 0u);
}

}  // namespace
}  // namespace lzhtest
