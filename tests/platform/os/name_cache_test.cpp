// The names of directories kept between lookups: every answer must be the one a fresh reading
// of the directory gives, after this process's own changes and after anyone else's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"

namespace os_test {
namespace {

using platform::host::DosPath;
using platform::host::Resolve;

// The names every step looks up, in spellings that match the files of the steps only by case.
const char* const kLookups[] = {
    "C:\\BOX\\NEW.TXT",      "C:\\BOX\\MOVED.TXT", "C:\\BOX\\OLD.TXT",
    "C:\\BOX\\SUB\\X.TXT",   "C:\\BOX\\SUB",       "C:\\BOX\\OTHER",
    "C:\\BOX\\OTHER\\X.TXT", "C:\\BOX\\TWIN.TXT",  "C:\\BOX\\OLD.TXT\\Y"};

class NameCacheTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    MakeHostDir(Host("c/Box"));
    WriteHostFile(Host("c/Box/Old.txt"), "old");
    ASSERT_TRUE(platform::host::SetDriveMap("C=" + Host("c")));
  }

  // Every lookup resolves as it does with nothing remembered.
  void ExpectFresh(const char* step) {
    SCOPED_TRACE(step);
    for (const char* name : kLookups) {
      DosPath kept, fresh;
      ASSERT_TRUE(Resolve(name, kept)) << name;
      platform::host::ForgetDirectories();
      ASSERT_TRUE(Resolve(name, fresh)) << name;
      EXPECT_EQ(kept.host, fresh.host) << name;
      // Read the directories again for the next name, so that each one meets a full cache.
      for (const char* other : kLookups) Resolve(other, kept);
    }
  }

  // Files and directories made, renamed and removed by this process, each followed by
  // ExpectFresh.
  void OwnChanges();

  // A directory time long past, so that a change made now is bound to move it.
  void AgeDirectory(const std::string& relative) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(relative).c_str(), times, 0), 0);
  }
};

TEST_F(NameCacheTest, StaysTrueThroughThisProcesssOwnChanges) {
  OwnChanges();
}

// Taken as true without a look at each directory, it still follows every change of its own.
TEST_F(NameCacheTest, TrustedItStaysTrueThroughThisProcesssOwnChanges) {
  platform::host::TrustOwnChanges();
  OwnChanges();
  // Someone else's file shows once the directory is forgotten.
  DosPath path;
  ASSERT_TRUE(Resolve("C:\\BOX\\NEW.TXT", path));
  WriteHostFile(Host("c/Box/new.TXT"), "");
  platform::host::ForgetDirectory(Host("c/Box"));
  ASSERT_TRUE(Resolve("C:\\BOX\\NEW.TXT", path));
  EXPECT_EQ(path.host, Host("c/Box/new.TXT"));
  platform::host::TrustOwnChanges(false);
}

void NameCacheTest::OwnChanges() {
  ExpectFresh("at the start");
  platform::File file;
  ASSERT_TRUE(platform::Open("C:\\BOX\\new.txt", platform::Access::kReplace, file));
  ASSERT_TRUE(platform::Close(file));
  ExpectFresh("after creating new.txt");
  DosPath path;
  ASSERT_TRUE(Resolve("C:\\BOX\\NEW.TXT", path));
  EXPECT_EQ(path.host, Host("c/Box/new.txt"));  // the fresh reading is no empty promise

  ASSERT_TRUE(platform::Open("C:\\BOX\\Twin.txt", platform::Access::kBinary, file));
  ASSERT_TRUE(platform::Close(file));
  ExpectFresh("after creating Twin.txt as a binary file");

  ASSERT_TRUE(platform::Rename("C:\\BOX\\NEW.TXT", "C:\\BOX\\Moved.TXT"));
  ExpectFresh("after renaming new.txt to Moved.TXT");
  ASSERT_TRUE(Resolve("C:\\BOX\\MOVED.TXT", path));
  EXPECT_EQ(path.host, Host("c/Box/Moved.TXT"));

  ASSERT_TRUE(platform::Delete("C:\\BOX\\MOVED.TXT"));
  ExpectFresh("after deleting Moved.TXT");

  ASSERT_TRUE(platform::MakeDirectory("C:\\BOX\\Sub"));
  ASSERT_TRUE(platform::Open("C:\\BOX\\SUB\\x.txt", platform::Access::kReplace, file));
  ASSERT_TRUE(platform::Close(file));
  ExpectFresh("after making Sub and Sub\\x.txt");
  ASSERT_TRUE(Resolve("C:\\BOX\\SUB\\X.TXT", path));
  EXPECT_EQ(path.host, Host("c/Box/Sub/x.txt"));

  // A directory renamed away takes what was known below it along.
  ASSERT_TRUE(platform::Rename("C:\\BOX\\SUB", "C:\\BOX\\other"));
  ExpectFresh("after renaming Sub to other");
  ASSERT_TRUE(Resolve("C:\\BOX\\OTHER\\X.TXT", path));
  EXPECT_EQ(path.host, Host("c/Box/other/x.txt"));
}

TEST_F(NameCacheTest, SeesWhatOthersChangedSinceItLooked) {
  enum class Kind { kFile, kUnlink, kDirectory };
  struct Change {
    const char* step;
    Kind kind;
    const char* made;  // below the temporary root
    const char* lookup;
    const char* expected;
  };
  const Change changes[] = {
      {"a file made beside it", Kind::kFile, "c/Box/new.TXT", "C:\\BOX\\NEW.TXT", "c/Box/new.TXT"},
      {"a spelling earlier in byte order", Kind::kFile, "c/Box/NEW.txt", "C:\\BOX\\New.Txt",
       "c/Box/NEW.txt"},
      {"the file removed", Kind::kUnlink, "c/Box/NEW.txt", "C:\\BOX\\New.Txt", "c/Box/new.TXT"},
      {"a directory made", Kind::kDirectory, "c/Box/sub", "C:\\BOX\\SUB\\A", "c/Box/sub/A"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.step);
    DosPath path;
    AgeDirectory("c/Box");
    ASSERT_TRUE(Resolve("C:\\BOX\\NOTHING.TXT", path));  // the directory is read and kept
    ASSERT_TRUE(Resolve(change.lookup, path));
    switch (change.kind) {
      case Kind::kFile:
        WriteHostFile(Host(change.made), "");
        break;
      case Kind::kUnlink:
        ASSERT_EQ(unlink(Host(change.made).c_str()), 0);
        break;
      case Kind::kDirectory:
        MakeHostDir(Host(change.made));
        break;
    }
    ASSERT_TRUE(Resolve(change.lookup, path));
    EXPECT_EQ(path.host, Host(change.expected));
  }
}

TEST_F(NameCacheTest, AMissingDriveDirectoryIsStillADriveWithoutADisk) {
  DosPath path;
  ASSERT_TRUE(Resolve("C:\\BOX\\NEW.TXT", path));
  ASSERT_EQ(system(("rm -rf '" + Host("c") + "'").c_str()), 0);
  const char* names[] = {"C:\\BOX\\NEW.TXT", "C:\\BOX\\OLD.TXT", "C:\\", "C:\\..."};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    platform::ClearError();
    EXPECT_FALSE(Resolve(name, path));
    EXPECT_EQ(platform::LastError(), platform::kDiskNotReady);
  }
}

}  // namespace
}  // namespace os_test
