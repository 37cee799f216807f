// DOS paths through the drive map, the current drive and the current directory of each drive.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace os_test {
namespace {

using platform::host::DosPath;
using platform::host::Resolve;

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class PathsTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    MakeHostDir(Host("c/Games"));
    WriteHostFile(Host("c/Games/Save.DAT"), "save");
    MakeHostDir(Host("c/twin/abc"));
    MakeHostDir(Host("c/twin/ABC"));
    MakeHostDir(Host("d/Docs"));
    WriteHostFile(Host("d/Docs/readme.txt"), "docs");
    MakeHostDir(Host("e_gone"));
    ASSERT_TRUE(platform::host::SetDriveMap("C=" + Host("c") + ";D=" + Host("d") +
                                            ";F=" + Host("f_missing")));
  }
};

struct Resolution {
  const char* dos;
  const char* host;  // below the temporary root; nullptr when the path does not resolve
  int16_t error;
};

TEST_F(PathsTest, ResolvesThroughTheDriveMap) {
  ASSERT_TRUE(platform::ChangeDirectory("D:\\DOCS"));
  const Resolution cases[] = {
      {"C:\\GAMES\\SAVE.DAT", "c/Games/Save.DAT", 0},
      {"c:\\games\\save.dat", "c/Games/Save.DAT", 0},
      {"C:/Games/Save.dat", "c/Games/Save.DAT", 0},
      {"\\GAMES\\NEW.TXT", "c/Games/NEW.TXT", 0},    // a new name is kept as given
      {"NEWDIR\\File.Txt", "c/NEWDIR/File.Txt", 0},  // so is a missing directory
      {"GAMES\\SAVE.DAT.", "c/Games/Save.DAT", 0},   // "NAME." is NAME
      {"GAMES\\.\\SAVE.DAT", "c/Games/Save.DAT", 0},
      {"GAMES\\..\\..\\..\\GAMES", "c/Games", 0},  // ".." stops at the root
      {"C:\\..\\..\\ETC\\PASSWD", "c/ETC/PASSWD", 0},
      {"C:\\TWIN\\abc", "c/twin/abc", 0},        // the exact spelling wins
      {"C:\\TWIN\\Abc", "c/twin/ABC", 0},        // else the first in byte order
      {"D:README.TXT", "d/Docs/readme.txt", 0},  // D's own current directory
      {"d:..\\docs\\README.TXT", "d/Docs/readme.txt", 0},
      {"D:\\README.TXT", "d/README.TXT", 0},
      {"C:", "c", 0},
      {"E:\\X", nullptr, platform::kDeviceUnavailable},  // not in the map
      {"1:\\X", nullptr, platform::kDeviceUnavailable},
      {"F:\\X", nullptr, platform::kDiskNotReady},  // mapped, but its directory is gone
      {"GAMES\\...", nullptr, platform::kPathNotFound},
  };
  for (const Resolution& c : cases) {
    SCOPED_TRACE(c.dos);
    DosPath path;
    platform::ClearError();
    bool ok = Resolve(c.dos, path);
    if (c.host) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(path.host, Host(c.host));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(platform::LastError(), c.error);
    }
  }
  DosPath path;
  EXPECT_FALSE(Resolve(std::string_view("GAMES\0\\..\\X", 12), path));  // no hidden tail
  EXPECT_EQ(platform::LastError(), platform::kPathNotFound);
}

TEST_F(PathsTest, EveryDriveKeepsItsOwnCurrentDirectory) {
  std::string dir;
  ASSERT_TRUE(platform::ChangeDirectory("D:\\DOCS"));  // D is not selected by it
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "C:\\");
  EXPECT_EQ(WorkingDirectory(), Host("c"));

  ASSERT_TRUE(platform::SelectDrive('d'));
  EXPECT_EQ(platform::CurrentDrive(), 4);
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "D:\\Docs");
  EXPECT_EQ(WorkingDirectory(), Host("d/Docs"));  // children start where DOS stands

  ASSERT_TRUE(platform::ChangeDirectory("C:games"));
  EXPECT_EQ(WorkingDirectory(), Host("d/Docs"));
  ASSERT_TRUE(platform::SelectDrive('C'));
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "C:\\Games");
  EXPECT_EQ(WorkingDirectory(), Host("c/Games"));

  ASSERT_TRUE(platform::ChangeDirectory(".."));
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "C:\\");
  ASSERT_TRUE(platform::ChangeDirectory("\\GAMES"));
  ASSERT_TRUE(platform::SelectDrive('D'));
  ASSERT_TRUE(platform::SelectDrive('C'));
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "C:\\Games");
}

TEST_F(PathsTest, RefusedDirectoryAndDriveChangesLeaveEverythingAsItWas) {
  struct Case {
    const char* path;
    int16_t error;
  };
  const Case changes[] = {
      {"\\NOWHERE", platform::kPathNotFound},
      {"\\GAMES\\SAVE.DAT", platform::kPathNotFound},  // a file is no directory
      {"E:\\", platform::kDeviceUnavailable},
      {"F:\\", platform::kDiskNotReady},
  };
  ASSERT_TRUE(platform::ChangeDirectory("\\GAMES"));
  for (const Case& c : changes) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(platform::ChangeDirectory(c.path));
    EXPECT_EQ(platform::LastError(), c.error);
  }
  const std::pair<char, int16_t> selections[] = {
      {'1', platform::kIllegalFunction},
      {':', platform::kIllegalFunction},
      {'e', platform::kDeviceUnavailable},
      {'Z', platform::kDeviceUnavailable},
  };
  for (auto [letter, error] : selections) {
    SCOPED_TRACE(letter);
    EXPECT_FALSE(platform::SelectDrive(letter));
    EXPECT_EQ(platform::LastError(), error);
  }
  std::string dir;
  ASSERT_TRUE(platform::CurrentDirectory(dir));
  EXPECT_EQ(dir, "C:\\Games");
  EXPECT_EQ(platform::CurrentDrive(), 3);
}

// The installer enters the directory of each file before its archiver runs, and the archiver
// may change any directory: the same path entered again leads to what is there now.
TEST_F(PathsTest, ADirectoryEnteredAgainIsFoundAsItIsNow) {
  struct Case {
    const char* meanwhile;
    const char* entered;  // the current directory after, nullptr when refused
  };
  const Case cases[] = {
      {"nothing", "C:\\Games\\Level"},
      {"renamed in other letters", "C:\\Games\\LEVEL"},
      {"replaced by a file", nullptr},
      {"removed", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    MakeHostDir(Host("c/Games/Level"));
    ASSERT_TRUE(platform::ChangeDirectory("C:\\Games\\Level"));  // spelt as on the host
    const std::string meanwhile = c.meanwhile;
    if (meanwhile != "nothing") {
      ASSERT_EQ(rmdir(Host("c/Games/Level").c_str()), 0);
    }
    if (meanwhile == "renamed in other letters") MakeHostDir(Host("c/Games/LEVEL"));
    if (meanwhile == "replaced by a file") WriteHostFile(Host("c/Games/Level"), "x");
    std::string dir;
    if (c.entered) {
      ASSERT_TRUE(platform::ChangeDirectory("C:\\Games\\Level"));
      ASSERT_TRUE(platform::CurrentDirectory(dir));
      EXPECT_EQ(dir, c.entered);
      EXPECT_EQ(WorkingDirectory(), Host("c/Games/") + (dir.c_str() + 9));
    } else {
      EXPECT_FALSE(platform::ChangeDirectory("C:\\Games\\Level"));
      EXPECT_EQ(platform::LastError(), platform::kPathNotFound);
    }
    ASSERT_TRUE(platform::ChangeDirectory("\\"));
    std::filesystem::remove_all(Host("c/Games/Level"));
    std::filesystem::remove_all(Host("c/Games/LEVEL"));
  }
}

TEST_F(PathsTest, MakeDirectoryCreatesAsGivenAndRefusesWhatExists) {
  ASSERT_TRUE(platform::MakeDirectory("C:\\GAMES\\NewOne"));
  EXPECT_TRUE(HostExists(Host("c/Games/NewOne")));
  struct Case {
    const char* path;
    int16_t error;
  };
  const Case refused[] = {
      {"\\games", platform::kPathAccessError},  // exists, in another spelling
      {"\\GAMES\\SAVE.DAT", platform::kPathAccessError}, {"C:\\", platform::kPathAccessError},
      {"\\NO\\SUCH", platform::kPathNotFound},           {"E:\\X", platform::kDeviceUnavailable},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(platform::MakeDirectory(c.path));
    EXPECT_EQ(platform::LastError(), c.error);
  }
}

TEST(DriveMapTest, MalformedMapsAreRefusedAndChangeNothing) {
  char pattern[] = "/tmp/zp_map_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string root = pattern;
  ASSERT_TRUE(platform::host::SetDriveMap("C=" + root + "/"));
  const char* maps[] = {"",        ";",      "C",      "C=",           "C=relative/dir",
                        "CC=/tmp", "1=/tmp", "C:/tmp", "C=/tmp;C=/var"};
  for (const char* map : maps) {
    SCOPED_TRACE(map);
    EXPECT_FALSE(platform::host::SetDriveMap(map));
  }
  DosPath path;
  ASSERT_TRUE(Resolve("C:\\X", path));
  EXPECT_EQ(path.host, root + "/X");  // the trailing slash of the map is no part of the root
  EXPECT_TRUE(platform::host::SetDriveMap("d=/tmp;;c=" + root));
  EXPECT_EQ(platform::CurrentDrive(), 4);  // the first one listed
  rmdir(root.c_str());
}

TEST_F(PathsTest, StartsOnTheDriveThatHoldsTheWorkingDirectory) {
  // A program started with a map (the archiver, run by the installer) finds its drive and
  // directory from where it was started; without one, C is that directory.
  MakeHostDir(Host("d/Docs/Deep"));
  ASSERT_EQ(symlink(Host("d").c_str(), Host("d_link").c_str()), 0);
  struct Case {
    std::string map;
    std::string cwd;
    std::string expected;
    std::string movedTo;  // the working directory once the program has started
  };
  const Case cases[] = {
      {"C=" + Host("c") + ";D=" + Host("d"), Host("d/Docs/Deep"), "D:\\Docs\\Deep",
       Host("d/Docs/Deep")},
      {"C=" + Host("c") + ";D=" + Host("d"), Host("c"), "C:\\", Host("c")},
      // Outside every drive: the first one listed, and the process goes there.
      {"D=" + Host("d") + ";C=" + Host("c"), Host("e_gone"), "D:\\", Host("d")},
      // Overlapping drives: the first listed wins.
      {"C=" + root_ + ";D=" + Host("d"), Host("d/Docs"), "C:\\d\\Docs", Host("d/Docs")},
      {"", Host("c/Games"), "C:\\", Host("c/Games")},
      // A root named through a link, or spelt otherwise than the working directory, is
      // compared as the directory it is.
      {"C=" + Host("c") + ";D=" + Host("d_link"), Host("d/Docs"), "D:\\Docs", Host("d/Docs")},
      {"D=" + Host("c") + "/../d", Host("d/Docs/Deep"), "D:\\Docs\\Deep", Host("d/Docs/Deep")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map + " in " + c.cwd);
    std::string report = InChild([&] {
      if (c.map.empty()) {
        unsetenv("DOS_DRIVES");
      } else {
        setenv("DOS_DRIVES", c.map.c_str(), 1);
      }
      if (chdir(c.cwd.c_str()) != 0) return std::string("chdir failed");
      // A fresh program: exec the probe, which reads the map on its first use.
      execl(OS_PROBE, OS_PROBE, nullptr);
      return std::string("exec failed");
    });
    EXPECT_NE(report.find("dir=" + c.expected + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("cwd=" + c.movedTo + "\n"), std::string::npos) << report;
  }
}

TEST_F(PathsTest, AMalformedMapAtStartEndsTheProgramWithAMessage) {
  int status = 0;
  std::string out = InChild(
      [] {
        setenv("DOS_DRIVES", "C=relative/dir", 1);
        int err = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        execl(OS_PROBE, OS_PROBE, nullptr);
        return std::string("exec failed");
      },
      &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.find("dir="), std::string::npos) << out;  // it used no drive at all
}

TEST_F(PathsTest, FreeBytesOfMissingDrivesAndTheOverride) {
  EXPECT_EQ(platform::FreeBytes(5), 0);  // E: not mapped
  EXPECT_EQ(platform::FreeBytes(6), 0);  // F: mapped, directory missing
  EXPECT_EQ(platform::FreeBytes(27), 0);
  EXPECT_EQ(platform::FreeBytes(-1), 0);
  EXPECT_GT(platform::FreeBytes(0), 0);
  EXPECT_EQ(platform::FreeBytes(0), platform::FreeBytes(3));
  platform::host::Hooks().freeBytes = [](int drive) { return drive == 4 ? 12345 : -1; };
  EXPECT_EQ(platform::FreeBytes(4), 12345);
  EXPECT_EQ(platform::FreeBytes(5), 0);  // a negative answer falls back to the real figure
}

}  // namespace
}  // namespace os_test
