// DOS file handles: binary access, reading, replacing, positions, the handle table, names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "os_support.h"
#include "platform/platform.h"

namespace os_test {
namespace {

using platform::Access;
using platform::File;

// Data.Bin has mixed case on the host while the tests name it in other spellings, so each open
// that finds it also exercises the lookup without regard to case. outside.txt lies beside the
// drive directories, as a target for links placed inside C.
class FilesTest : public DrivesTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the temporary root that Host() builds its paths on.
    DrivesTest::SetUp();
    MakeHostDir(Host("c/App"));
    WriteHostFile(Host("c/App/Data.Bin"), "abcdef");
    WriteHostFile(Host("outside.txt"), "keep me");
  }
  // Reads from the current position, not from the start, and leaves the file at its end. A read
  // that fills less than the buffer ends the loop: six bytes take one call, seven take a second
  // one that gets 0.
  std::string ReadAll(File file) {
    std::string text;
    char buffer[7];
    uint16_t got = 0;
    do {
      if (!platform::Read(file, buffer, sizeof buffer, got)) return "<read failed>";
      text.append(buffer, got);
    } while (got == sizeof buffer);
    return text;
  }
};

TEST_F(FilesTest, BinaryOpenCreatesWhatIsMissingAndNeverTruncates) {
  File file;
  ASSERT_TRUE(platform::Open("C:\\APP\\NEW.DAT", Access::kBinary, file));
  // Starts at a value no file has, so the 0 below must come from the call.
  int32_t length = -1;
  ASSERT_TRUE(platform::Length(file, length));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(HostExists(Host("c/App/NEW.DAT")));
  ASSERT_TRUE(platform::Close(file));

  // Without a drive or leading backslash the path starts at C's current directory, here the root,
  // so this is the existing C:\APP\Data.Bin.
  ASSERT_TRUE(platform::Open("app\\data.bin", Access::kBinary, file));
  ASSERT_TRUE(platform::Length(file, length));
  EXPECT_EQ(length, 6);
  ASSERT_TRUE(platform::Write(file, "XY", 2));  // over the start, the rest stays
  // The write left the position at 2; reading on from there would give only "cdef".
  ASSERT_TRUE(platform::Seek(file, 0));
  EXPECT_EQ(ReadAll(file), "XYcdef");
  int32_t at = -1;
  ASSERT_TRUE(platform::Tell(file, at));
  EXPECT_EQ(at, 6);
  ASSERT_TRUE(platform::Seek(file, 4));
  char two[2];
  uint16_t got = 0;
  ASSERT_TRUE(platform::Read(file, two, 2, got));
  EXPECT_EQ(std::string(two, got), "ef");
  ASSERT_TRUE(platform::Read(file, two, 2, got));  // at the end: nothing, and no error
  EXPECT_EQ(got, 0);
  // SetUp cleared the code, so this shows that reading at the end left none behind.
  EXPECT_EQ(platform::LastError(), platform::kNoError);
  EXPECT_FALSE(platform::Seek(file, -1));
  EXPECT_EQ(platform::LastError(), platform::kDeviceIoError);
}

TEST_F(FilesTest, ReplaceTruncatesButNeverWritesThroughASymbolicLink) {
  File file;
  ASSERT_TRUE(platform::Open("C:\\APP\\DATA.BIN", Access::kReplace, file));
  ASSERT_TRUE(platform::Write(file, "new", 3));
  ASSERT_TRUE(platform::Close(file));
  // "newdef" here would mean the old content was not cut off, "abcdef" that a second file DATA.BIN
  // was created beside this one.
  EXPECT_EQ(ReadHostFile(Host("c/App/Data.Bin")), "new");

  ASSERT_EQ(symlink(Host("outside.txt").c_str(), Host("c/App/LINK.TXT").c_str()), 0);
  // The target does not exist, so an open that followed the link would create created.txt outside
  // the drive.
  ASSERT_EQ(symlink(Host("created.txt").c_str(), Host("c/App/DANGLE.TXT").c_str()), 0);
  // The lower-case name is found only by searching the directory, so the link must be noticed on
  // that way too.
  for (const char* name : {"\\APP\\LINK.TXT", "\\app\\link.txt", "\\APP\\DANGLE.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::Open(name, Access::kReplace, file));
    EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  }
  // Nor does binary access create a file through a link that points nowhere.
  EXPECT_FALSE(platform::Open("\\APP\\DANGLE.TXT", Access::kBinary, file));
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  EXPECT_EQ(ReadHostFile(Host("outside.txt")), "keep me");
  EXPECT_FALSE(HostExists(Host("created.txt")));
}

TEST_F(FilesTest, OpenFailuresGiveTheirDosCodes) {
  struct Case {
    const char* path;
    Access access;
    int16_t error;
  };
  // A missing last name is an error for kRead alone, since the other two modes create it. Their
  // cases therefore fail earlier, at a missing directory or drive, or at a name that is a
  // directory.
  const Case cases[] = {
      {"\\APP\\MISSING.TXT", Access::kRead, platform::kFileNotFound},
      {"\\NODIR\\MISSING.TXT", Access::kRead, platform::kPathNotFound},
      {"\\NODIR\\NEW.TXT", Access::kBinary, platform::kPathNotFound},
      {"\\NODIR\\NEW.TXT", Access::kReplace, platform::kPathNotFound},
      {"\\APP\\DATA.BIN\\X", Access::kBinary, platform::kPathNotFound},  // a file as directory
      {"\\APP", Access::kRead, platform::kPathAccessError},              // a directory
      {"\\APP", Access::kBinary, platform::kPathAccessError},
      {"\\APP", Access::kReplace, platform::kPathAccessError},
      {"E:\\X", Access::kBinary, platform::kDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    File file;
    // Several neighbouring cases expect the same code, so one left over from the case before could
    // pass for the right answer.
    platform::ClearError();
    EXPECT_FALSE(platform::Open(c.path, c.access, file));
    EXPECT_EQ(platform::LastError(), c.error);
  }
}

TEST_F(FilesTest, TransfersAgainstTheAccessOfTheHandle) {
  File reading, writing;
  ASSERT_TRUE(platform::Open("\\APP\\DATA.BIN", Access::kRead, reading));
  EXPECT_FALSE(platform::Write(reading, "x", 1));
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  ASSERT_TRUE(platform::Open("\\APP\\OUT.BIN", Access::kReplace, writing));
  char byte;
  // A value other than 0, to show that a refused read still sets the count.
  uint16_t got = 7;
  EXPECT_FALSE(platform::Read(writing, &byte, 1, got));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  ASSERT_TRUE(platform::Close(writing));
  EXPECT_FALSE(platform::Close(writing));  // closed twice
  // The variable keeps its old number after Close, and that number must no longer reach the file.
  EXPECT_FALSE(platform::Write(writing, "x", 1));
  EXPECT_FALSE(platform::Read(0, &byte, 1, got));  // never opened
  // Had the refused write gone through, this would be "xbcdef".
  EXPECT_EQ(ReadHostFile(Host("c/App/Data.Bin")), "abcdef");
}

TEST_F(FilesTest, TheHandleTableRunsOutAndIsGivenBackByCloseAll) {
  File file;
  // The limit of 1000 only ends the loop should the table never fill up: opened then stands at
  // 1000 and the upper bound below fails.
  int opened = 0;
  while (platform::Open("\\APP\\DATA.BIN", Access::kRead, file) && opened < 1000) ++opened;
  EXPECT_EQ(platform::LastError(), platform::kTooManyFiles);
  EXPECT_GT(opened, 4);
  EXPECT_LT(opened, 1000);
  // Each open overwrote the handle of the one before, so closing them one by one is no longer
  // possible.
  platform::CloseAll();
  ASSERT_TRUE(platform::Open("\\APP\\DATA.BIN", Access::kRead, file));
  EXPECT_EQ(ReadAll(file), "abcdef");
}

TEST_F(FilesTest, TheNullDeviceSwallowsWritesUnderAnyDirectoryAndExtension) {
  // The device is known by its base name, so an extension, a directory or a colon makes no
  // difference.
  for (const char* name : {"NUL", "nul.txt", "\\APP\\NUL", "NUL:"}) {
    SCOPED_TRACE(name);
    File file;
    ASSERT_TRUE(platform::Open(name, Access::kReplace, file));
    EXPECT_TRUE(platform::Write(file, "gone", 4));
    ASSERT_TRUE(platform::Close(file));
  }
  // C's root is the current directory, so a name taken for an ordinary file would have appeared
  // here or in App.
  EXPECT_FALSE(HostExists(Host("c/NUL")));
  EXPECT_FALSE(HostExists(Host("c/nul.txt")));
  EXPECT_FALSE(HostExists(Host("c/App/NUL")));
}

TEST_F(FilesTest, DeleteAndRenameFollowDos) {
  WriteHostFile(Host("c/App/Other.txt"), "other");
  MakeHostDir(Host("c/App/Sub"));
  struct Case {
    const char* path;
    int16_t error;
  };
  // Each case expects another code than the one before it, so a stale code cannot pass although
  // none is cleared in between.
  const Case deletes[] = {
      {"\\APP\\MISSING", platform::kFileNotFound},
      {"\\NODIR\\MISSING", platform::kPathNotFound},
      {"\\APP\\SUB", platform::kPathAccessError},
  };
  for (const Case& c : deletes) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(platform::Delete(c.path));
    EXPECT_EQ(platform::LastError(), c.error);
  }
  // Never over an existing name, never from one drive to another.
  EXPECT_FALSE(platform::Rename("\\APP\\DATA.BIN", "\\app\\other.TXT"));
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  // Both drives lie under one temporary root, where a plain host rename would normally succeed;
  // the refusal has to come from comparing drives.
  EXPECT_FALSE(platform::Rename("\\APP\\DATA.BIN", "D:\\DATA.BIN"));
  EXPECT_EQ(platform::LastError(), platform::kPathAccessError);
  EXPECT_FALSE(platform::Rename("\\APP\\MISSING", "\\APP\\X"));
  EXPECT_EQ(platform::LastError(), platform::kFileNotFound);
  EXPECT_EQ(ReadHostFile(Host("c/App/Data.Bin")), "abcdef");
  EXPECT_EQ(ReadHostFile(Host("c/App/Other.txt")), "other");

  // Rename also moves between directories of a drive. SUB is matched to the existing Sub, while
  // the new last name keeps its spelling.
  ASSERT_TRUE(platform::Rename("app\\data.bin", "\\APP\\SUB\\Moved.Bin"));
  EXPECT_EQ(ReadHostFile(Host("c/App/Sub/Moved.Bin")), "abcdef");
  ASSERT_TRUE(platform::Delete("\\APP\\SUB\\MOVED.BIN"));
  EXPECT_FALSE(HostExists(Host("c/App/Sub/Moved.Bin")));
}

TEST_F(FilesTest, FileExistsSeesFilesOnlyAndKeepsTheErrorCode) {
  // A code unrelated to the lookups below, so that either clearing or replacing it would show at
  // the end.
  platform::SetError(platform::kDiskFull);
  EXPECT_TRUE(platform::FileExists("\\app\\DATA.bin"));
  EXPECT_FALSE(platform::FileExists("\\APP"));
  EXPECT_FALSE(platform::FileExists("\\APP\\MISSING"));
  EXPECT_FALSE(platform::FileExists("E:\\APP"));
  EXPECT_EQ(platform::LastError(), platform::kDiskFull);
}

TEST_F(FilesTest, FileLengthMeasuresFilesOnly) {
  struct Case {
    const char* path;
    int32_t length;  // -1: refused with the error
    int16_t error;
  };
  const Case cases[] = {
      {"\\app\\DATA.bin", 6, 0},
      {"\\APP", -1, platform::kPathAccessError},
      {"\\APP\\MISSING", -1, platform::kFileNotFound},
      {"\\NODIR\\DATA.BIN", -1, platform::kPathNotFound},
      {"E:\\APP\\DATA.BIN", -1, platform::kDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int32_t length = -1;
    platform::ClearError();
    // The return value must agree with the table: true where a length is given, false where it is
    // -1.
    EXPECT_EQ(platform::FileLength(c.path, length), c.length >= 0);
    if (c.length >= 0) {
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(platform::LastError(), c.error);
  }
}

TEST_F(FilesTest, SetFileTimeStoresTheDosStampAsLocalTime) {
  struct Stamp {
    int year, month, day, hour, minute, second;
  };
  // The first and last dates the format holds, as its seven year bits count from 1980 to 2107, and
  // one between. Seconds are stored halved, so only even ones come back unchanged: 58 is kept as
  // 29.
  const Stamp stamps[] = {
      {1980, 1, 1, 0, 0, 0}, {1994, 7, 15, 13, 45, 58}, {2107, 12, 31, 23, 59, 58}};
  for (const Stamp& s : stamps) {
    SCOPED_TRACE(s.year);
    // For 1994-07-15 this is 14 * 512 + 7 * 32 + 15 = 7407. It is unsigned because the shift by 16
    // below would overflow a signed int for late years: 2107-12-31 gives 65439.
    uint32_t date = static_cast<uint32_t>(((s.year - 1980) << 9) | (s.month << 5) | s.day);
    uint32_t time = static_cast<uint32_t>((s.hour << 11) | (s.minute << 5) | (s.second / 2));
    File file;
    ASSERT_TRUE(platform::Open("\\APP\\DATA.BIN", Access::kBinary, file));
    ASSERT_TRUE(platform::SetFileTime(file, date << 16 | time));
    // The stamp is read after closing, so closing must not replace it with the present time.
    ASSERT_TRUE(platform::Close(file));
    struct stat st {};
    ASSERT_EQ(stat(Host("c/App/Data.Bin").c_str(), &st), 0);
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // std::tm counts years from 1900 and months from 0.
    EXPECT_EQ(local.tm_year + 1900, s.year);
    EXPECT_EQ(local.tm_mon + 1, s.month);
    EXPECT_EQ(local.tm_mday, s.day);
    EXPECT_EQ(local.tm_hour, s.hour);
    EXPECT_EQ(local.tm_min, s.minute);
    EXPECT_EQ(local.tm_sec, s.second);
  }
}

// A stamp is local time under the zone's summer and winter offsets alike.
TEST_F(FilesTest, SetFileTimeFollowsTheZonesSummerTime) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv returned. The pointer itself is later
  // tested only for null, which tells an unset TZ from an empty one.
  const std::string old = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Stamp {
    uint32_t dos;
    time_t utc;
  };
  // The year field is 44 for 2024. The last two stamps are over an hour apart on the clock but
  // only two seconds in UTC, so one fixed offset cannot satisfy both.
  const Stamp stamps[] = {
      {(44u << 25) | (1u << 21) | (15u << 16) | (12u << 11), 1705316400},  // 2024-01-15 12:00 +1
      {(44u << 25) | (7u << 21) | (1u << 16) | (12u << 11), 1719828000},   // 2024-07-01 12:00 +2
      {(44u << 25) | (3u << 21) | (31u << 16) | (3u << 11), 1711846800},   // 03:00 +2, just after
      {(44u << 25) | (3u << 21) | (31u << 16) | (1u << 11) | (59u << 5) | 29u,
       1711846798},  // 01:59:58 +1, just before the change
  };
  for (const Stamp& s : stamps) {
    SCOPED_TRACE(s.utc);
    File file;
    ASSERT_TRUE(platform::Open("\\APP\\DATA.BIN", Access::kBinary, file));
    ASSERT_TRUE(platform::SetFileTime(file, s.dos));
    ASSERT_TRUE(platform::Close(file));
    struct stat st {};
    ASSERT_EQ(stat(Host("c/App/Data.Bin").c_str(), &st), 0);
    // Compared in UTC: converting back to local time could hide an offset that is wrong both ways.
    EXPECT_EQ(st.st_mtime, s.utc);
  }
  if (saved) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // The C library keeps the zone it last loaded, so later tests need it loaded again.
  tzset();
}

TEST_F(FilesTest, ProgramFilesAreCreatedRunnable) {
  // Fixes the expected modes whatever the caller's mask: 0777 becomes 0755 and 0666 becomes 0644.
  umask(022);
  for (const char* name :
       {"\\APP\\TOOL.EXE", "\\APP\\TOOL.com", "\\APP\\RUN.BAT", "\\APP\\A.TXT"}) {
    File file;
    ASSERT_TRUE(platform::Open(name, Access::kReplace, file));
    ASSERT_TRUE(platform::Close(file));
  }
  auto mode = [&](const char* relative) {
    // Zeroed, so that a failed stat yields mode 0, which matches no expectation.
    struct stat st {};
    stat(Host(relative).c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode("c/App/TOOL.EXE"), 0755u);
  EXPECT_EQ(mode("c/App/TOOL.com"), 0755u);
  EXPECT_EQ(mode("c/App/RUN.BAT"), 0755u);
  EXPECT_EQ(mode("c/App/A.TXT"), 0644u);
}

TEST_F(FilesTest, BlocksCarryFileDataAndRefuseTransfersPastTheirEnd) {
  platform::Block block;
  ASSERT_TRUE(platform::AllocBlock(10, block));
  File file;
  ASSERT_TRUE(platform::Open("\\APP\\DATA.BIN", Access::kRead, file));
  uint16_t got = 0;
  // Offset 4 plus 6 bytes ends exactly at the block's size of 10, the largest transfer allowed
  // there.
  ASSERT_TRUE(platform::ReadToBlock(file, block, 4, 6, got));
  EXPECT_EQ(got, 6);
  EXPECT_FALSE(platform::ReadToBlock(file, block, 5, 6, got));  // 5 + 6 > 10
  EXPECT_EQ(platform::LastError(), platform::kDeviceIoError);
  platform::BlockWrite(block, 0, "wxyz", 4);
  char back[10];
  platform::BlockRead(block, 0, back, 10);
  EXPECT_EQ(std::string(back, 10), "wxyzabcdef");
  File out;
  ASSERT_TRUE(platform::Open("\\APP\\COPY.BIN", Access::kReplace, out));
  ASSERT_TRUE(platform::WriteFromBlock(out, block, 2, 8));
  // 8 + 3 = 11 exceeds the block. COPY.BIN holding just eight bytes below shows that nothing of it
  // was written.
  EXPECT_FALSE(platform::WriteFromBlock(out, block, 8, 3));
  platform::CloseAll();
  EXPECT_EQ(ReadHostFile(Host("c/App/COPY.BIN")), "yzabcdef");
  platform::FreeBlock(block);
  // EXPECT_EXIT runs the access in a child process, so the test itself survives it.
  EXPECT_EXIT(platform::BlockRead(block, 0, back, 1), testing::ExitedWithCode(1), "memory block");
}

// Blocks written one after another to a file reach it whole and in order, whatever else is done
// with that file or another one in between.
TEST_F(FilesTest, BlocksWrittenInTurnReachTheirFilesWhole) {
  platform::Block block;
  ASSERT_TRUE(platform::AllocBlock(10000, block));
  // Overwrites the one block all writes come from. A write still reading the block after its
  // return would deliver the next letter instead of its own.
  auto fill = [&](char c) {
    const std::string bytes(10000, c);
    platform::BlockWrite(block, 0, bytes.data(), 10000);
  };
  File a, b;
  ASSERT_TRUE(platform::Open("\\APP\\A.BIN", Access::kReplace, a));
  ASSERT_TRUE(platform::Open("\\APP\\B.BIN", Access::kReplace, b));
  std::string expectA, expectB;
  for (char c = 'a'; c < 'a' + 13; ++c) {  // past two pieces of 64 KB
    fill(c);
    ASSERT_TRUE(platform::WriteFromBlock(a, block, 0, 10000));
    expectA += std::string(10000, c);
  }
  int32_t at = 0, length = 0;
  // Position and length must count all that was written so far, even if some of it has not reached
  // the host file yet.
  ASSERT_TRUE(platform::Tell(a, at));
  ASSERT_TRUE(platform::Length(a, length));
  EXPECT_EQ(at, 130000);
  EXPECT_EQ(length, 130000);
  fill('B');
  ASSERT_TRUE(platform::WriteFromBlock(b, block, 0, 7));  // another file takes its turn
  expectB += std::string(7, 'B');
  fill('z');
  ASSERT_TRUE(platform::WriteFromBlock(a, block, 0, 3));
  ASSERT_TRUE(platform::Write(a, "!!", 2));
  // The file is 130005 bytes long by now; going back to 5 replaces two of the first letters
  // without changing that length.
  ASSERT_TRUE(platform::Seek(a, int32_t{5}));
  ASSERT_TRUE(platform::WriteFromBlock(a, block, 0, 2));  // over what stood there
  // B.BIN continues at its own position 7, unmoved by the seek in the other file.
  ASSERT_TRUE(platform::WriteFromBlock(b, block, 0, 1));
  expectA += "zzz!!";
  expectA.replace(5, 2, "zz");
  expectB += "z";
  ASSERT_TRUE(platform::Close(a));
  // Read while B.BIN is still open, so Close alone must deliver everything; for B.BIN that falls
  // to CloseAll.
  EXPECT_EQ(ReadHostFile(Host("c/App/A.BIN")), expectA);
  platform::CloseAll();
  EXPECT_EQ(ReadHostFile(Host("c/App/B.BIN")), expectB);
  platform::FreeBlock(block);
}

TEST_F(FilesTest, AnOverrunningBlockAccessEndsTheProgram) {
  platform::Block block;
  ASSERT_TRUE(platform::AllocBlock(4, block));
  char bytes[8] = {};
  EXPECT_EXIT(platform::BlockWrite(block, 1, bytes, 4), testing::ExitedWithCode(1), "overrun");
  // In 32 bits this offset plus 2 wraps round to 1, which would look like a valid end, so the
  // check must not rely on that sum.
  EXPECT_EXIT(platform::BlockRead(block, 0xFFFFFFFF, bytes, 2), testing::ExitedWithCode(1),
              "overrun");
  platform::BlockRead(block, 0, bytes, 4);  // the exact size is fine
  EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
}

}  // namespace
}  // namespace os_test
