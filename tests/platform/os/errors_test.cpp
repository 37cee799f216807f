// Failures of real file systems and of refused rights, as the installer sees them.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>

#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace os_test {
namespace {

using platform::Access;
using platform::File;

class ErrorsTest : public DrivesTest {};

TEST_F(ErrorsTest, AReadOnlyFileSystemIsAWriteProtectedDisk) {
  if (!Mount("ro", "size=64k")) GTEST_SKIP() << "this process may not mount a tmpfs";
  MakeHostDir(Host("ro/Dir"));
  WriteHostFile(Host("ro/Old.txt"), "old");
  ASSERT_TRUE(RemountReadOnly("ro"));
  ASSERT_TRUE(platform::host::SetDriveMap("C=" + Host("c") + ";R=" + Host("ro")));

  File file;
  // Binary access falls back to reading only: the installer opens its own package this way.
  ASSERT_TRUE(platform::Open("R:\\OLD.TXT", Access::kBinary, file));
  char text[8];
  uint16_t got = 0;
  ASSERT_TRUE(platform::Read(file, text, sizeof text, got));
  EXPECT_EQ(std::string(text, got), "old");
  EXPECT_FALSE(platform::Write(file, "x", 1));
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  ASSERT_TRUE(platform::Close(file));

  struct Case {
    const char* what;
    bool (*attempt)();
  };
  const Case cases[] = {
      {"binary open of a new file",
       [] {
         File f;
         return platform::Open("R:\\NEW.TXT", Access::kBinary, f);
       }},
      {"replace",
       [] {
         File f;
         return platform::Open("R:\\OLD.TXT", Access::kReplace, f);
       }},
      {"make directory", [] { return platform::MakeDirectory("R:\\NEWDIR"); }},
      {"delete", [] { return platform::Delete("R:\\OLD.TXT"); }},
      {"rename", [] { return platform::Rename("R:\\OLD.TXT", "R:\\NEW.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearError();
    EXPECT_FALSE(c.attempt());
    EXPECT_EQ(platform::LastError(), platform::kPermissionDenied);
  }
  EXPECT_TRUE(platform::ChangeDirectory("R:\\DIR"));  // reading is still allowed
  EXPECT_EQ(ReadHostFile(Host("ro/Old.txt")), "old");
}

TEST_F(ErrorsTest, AFullDiskIsErrorSixtyOneAtTheWriteThatFallsShort) {
  if (!Mount("tiny", "size=64k")) GTEST_SKIP() << "this process may not mount a tmpfs";
  ASSERT_TRUE(platform::host::SetDriveMap("T=" + Host("tiny")));
  File file;
  ASSERT_TRUE(platform::Open("T:\\BIG.DAT", Access::kReplace, file));
  std::string chunk(10000, 'z');
  int32_t stored = 0;
  while (platform::Write(file, chunk.data(), static_cast<uint16_t>(chunk.size())) &&
         stored < 1000000)
    stored += static_cast<int32_t>(chunk.size());
  EXPECT_EQ(platform::LastError(), platform::kDiskFull);
  EXPECT_LT(stored, 1000000);
  ASSERT_TRUE(platform::Close(file));
  // The free space seen before the failed write was less than the write needed.
  EXPECT_LT(platform::FreeBytes(0), 10000);
}

// Blocks copied into a file go to the host in larger pieces: a full disk is still reported, by
// the block or the close that could not be stored, and never taken for success.
TEST_F(ErrorsTest, AFullDiskStopsACopyInBlocksByTheBlockOrTheClose) {
  if (!Mount("tiny", "size=64k")) GTEST_SKIP() << "this process may not mount a tmpfs";
  ASSERT_TRUE(platform::host::SetDriveMap("T=" + Host("tiny")));
  platform::Block block;
  ASSERT_TRUE(platform::AllocBlock(10000, block));
  // 50,000 bytes fit; of 70,000 the last piece fails at the close; of 1,000,000 a block fails.
  for (int blocks : {5, 7, 100}) {
    SCOPED_TRACE(blocks);
    File file;
    ASSERT_TRUE(platform::Open("T:\\BIG.DAT", Access::kReplace, file));
    bool stored = true;
    for (int i = 0; i < blocks && stored; ++i)
      stored = platform::WriteFromBlock(file, block, 0, 10000);
    const bool closed = platform::Close(file);
    if (blocks == 5) {
      EXPECT_TRUE(stored && closed);
      EXPECT_EQ(ReadHostFile(Host("tiny/BIG.DAT")).size(), 50000u);
    } else {
      EXPECT_FALSE(stored && closed);
      EXPECT_EQ(platform::LastError(), platform::kDiskFull);
    }
    ASSERT_TRUE(platform::Delete("T:\\BIG.DAT"));
  }
  platform::FreeBlock(block);
}

TEST_F(ErrorsTest, FreeBytesIsTheAvailableSpaceCappedAtTwoGigabytes) {
  // tmpfs sizes are limits, not allocations: 8 GB costs nothing until written.
  if (!Mount("small", "size=256k") || !Mount("large", "size=8g"))
    GTEST_SKIP() << "this process may not mount a tmpfs";
  WriteHostFile(Host("small/used"), std::string(100000, 'u'));
  ASSERT_TRUE(platform::host::SetDriveMap("S=" + Host("small") + ";L=" + Host("large")));
  struct statvfs fs {};
  ASSERT_EQ(statvfs(Host("small").c_str(), &fs), 0);
  EXPECT_EQ(platform::FreeBytes('S' - 'A' + 1), static_cast<int32_t>(fs.f_bavail * fs.f_frsize));
  EXPECT_LT(platform::FreeBytes('S' - 'A' + 1), 256 * 1024 - 100000 + 4096);
  EXPECT_EQ(platform::FreeBytes('L' - 'A' + 1), INT32_MAX);
}

TEST_F(ErrorsTest, RefusedRightsAreAccessErrors) {
  // As root every right is granted, so the check runs as an ordinary user in a child.
  MakeHostDir(Host("c/Locked"));
  WriteHostFile(Host("c/ReadOnly.txt"), "ro");
  chmod(Host("c/ReadOnly.txt").c_str(), 0444);
  chmod(Host("c/Locked").c_str(), 0700);
  chmod(Host("c").c_str(), 0555);
  int status = 0;
  std::string report = InChild(
      [] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          return std::string("skip");
        std::string out;
        File f;
        bool opened = platform::Open("\\READONLY.TXT", Access::kBinary, f);
        out += "binary=" + std::to_string(opened);
        out += " write=" +
               std::to_string(opened && !platform::Write(f, "x", 1) ? platform::LastError() : 0);
        out += " create=" + std::to_string(platform::Open("\\NEW.TXT", Access::kBinary, f)
                                               ? 0
                                               : platform::LastError());
        out += " replace=" + std::to_string(platform::Open("\\READONLY.TXT", Access::kReplace, f)
                                                ? 0
                                                : platform::LastError());
        out += " cd=" +
               std::to_string(platform::ChangeDirectory("\\LOCKED") ? 0 : platform::LastError());
        out += " md=" +
               std::to_string(platform::MakeDirectory("\\NEWDIR") ? 0 : platform::LastError());
        return out;
      },
      &status);
  chmod(Host("c").c_str(), 0755);
  if (report == "skip") GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(report, "binary=1 write=75 create=75 replace=75 cd=75 md=75");
}

}  // namespace
}  // namespace os_test
