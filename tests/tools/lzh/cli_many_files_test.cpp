// x of many small files, which are written while the next ones are decoded: every file is
// complete under its name or reported, and what is said comes out in the order of the archive,
// failures among the files included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Name(int i) {
  std::string digits = std::to_string(i);
  return "F" + std::string(3 - digits.size(), '0') + digits + ".TXT";
}

// Runs lzh with its standard output and error in one stream, so that their order shows, and
// under a limit of prlimit's ("--fsize=N": a write past N bytes fails, EFBIG, "disk full",
// instead of ending the program).
ToolRun LzhLimited(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& drive,
                   const std::string& limit) {
  std::vector<std::string> all{"-c", "trap '' XFSZ; exec prlimit " + limit + " \"$0\" \"$@\" 2>&1",
                               Lzh()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("sh", all, cwd, {"DOS_DRIVES=C=" + drive.string()});
}

bool HavePrlimit() {
  return system("command -v prlimit >/dev/null 2>&1") == 0;
}

TEST(ManySmallFiles, AFailedWriteIsReportedForItsFileInArchiveOrderAndLeavesNothing) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit here";
  ScratchDir dir;
  fs::create_directories(dir / "work");
  // Under a limit of 8 KB: every 41st file is 9 KB and fails while the files around it are
  // being written; entry 150 fails its CRC; entry 200 is too large to be handed over and fails
  // as it is decoded.
  std::vector<RawMember> members;
  std::string expected;
  Files extracted;
  for (int i = 0; i < 300; ++i) {
    RawMember member{"D\\" + Name(i), TextData(i % 41 == 7 ? 9000 : 50 + (i * 37) % 700, i)};
    const std::string shown = "D\\" + Name(i);
    if (i == 200) member.data = TextData(40000, 1);
    if (i == 150) member.crc = Crc16(member.data) ^ 1;
    if (i == 200) {
      expected += "lzh: D/" + Name(i) + ": cannot write: disk full (61)\n";
    } else if (i == 150) {
      expected += "lzh: D/" + Name(i) + ": CRC error\n";
    } else if (i % 41 == 7) {
      expected += "lzh: " + shown + ": cannot write: disk full (61)\n";
    } else {
      expected += "Extracted " + shown + "\r\n";
      extracted.emplace_back("D/" + Name(i), member.data);
    }
    members.push_back(member);
  }
  WriteFile(dir / "MANY.LZH", Archive(members));
  std::sort(extracted.begin(), extracted.end());

  const ToolRun run = LzhLimited({"x", "C:\\MANY.LZH"}, dir / "work", dir.path(), "--fsize=8192");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, expected);
  // No part of a failed file under any name, no temporary left.
  EXPECT_EQ(TreeContents(dir / "work"), extracted);
}

// Into a directory that takes no files, every file is reported as one that cannot be made, a
// damaged one too: no file gets as far as its data being checked.
TEST(ManySmallFiles, WhereNoFileCanBeMadeEachSaysSoADamagedOneToo) {
  ScratchDir dir;
  fs::create_directories(dir / "work");
  std::vector<RawMember> members;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    members.push_back({Name(i), TextData(100, i)});
    expected += "lzh: " + Name(i) + ": cannot create: write-protected or in use (70)\n";
  }
  members[20].crc = Crc16(members[20].data) ^ 1;
  WriteFile(dir / "RO.LZH", Archive(members));
  // A read-only file system of its own, in a mount namespace of its own; 99 where there is none.
  const ToolRun run =
      RunProgram("unshare",
                 {"-m", "sh", "-c",
                  "mount -t tmpfs -o ro tmpfs work 2>/dev/null || exit 99; cd work && exec \"$0\" "
                  "\"$@\"",
                  Lzh(), "e", "/n2", "C:\\RO.LZH"},
                 dir.path(), {"DOS_DRIVES=C=" + dir.path().string()});
  if (run.status == 99 || run.err.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace here";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, expected);
}

// Files in many more directories than the program may have descriptors open.
TEST(ManySmallFiles, ManyDirectoriesDoNotUseUpTheDescriptors) {
  if (!HavePrlimit()) GTEST_SKIP() << "no prlimit here";
  ScratchDir dir;
  fs::create_directories(dir / "work");
  std::vector<RawMember> members;
  Files extracted;
  for (int i = 0; i < 400; ++i) {
    const std::string folder = "D" + std::to_string(i / 2);
    members.push_back({folder + "\\" + Name(i), TextData(100, i)});
    extracted.emplace_back(folder + "/" + Name(i), members.back().data);
  }
  WriteFile(dir / "DIRS.LZH", Archive(members));
  std::sort(extracted.begin(), extracted.end());
  const ToolRun run =
      LzhLimited({"x", "/n2", "C:\\DIRS.LZH"}, dir / "work", dir.path(), "--nofile=64");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(TreeContents(dir / "work"), extracted);
}

// Runs lzh x with a pipe of one page for its standard output, read only once the pipe is full
// and lzh stands still: meanwhile whileStalled changes its directories behind its back.
ToolRun LzhStalled(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& drive,
                   const std::function<void()>& whileStalled) {
  int out[2];
  if (pipe(out) != 0) return {};
  const int room = fcntl(out[1], F_SETPIPE_SZ, 4096);
  ScratchDir capture;
  const std::string errPath = (capture / "stderr").string();
  const std::string lzh = Lzh();
  std::vector<char*> argv{const_cast<char*>(lzh.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string drives = "DOS_DRIVES=C=" + drive.string();
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    putenv(const_cast<char*>(drives.c_str()));
    putenv(const_cast<char*>("TZ=UTC"));
    alarm(60);
    execv(lzh.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  // Full when the next line no longer fits: lzh waits in that write.
  int held = 0;
  for (int i = 0; i < 10000 && (ioctl(out[0], FIONREAD, &held) != 0 || held < room - 64); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  whileStalled();
  ToolRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadFile(errPath);
  return run;
}

// A name that someone else makes while lzh runs, after lzh read the directory: it is found
// when the new file is to take it, and the entry follows /m as for a name that was there.
TEST(ManySmallFiles, ANameMadeMeanwhileByAnotherIsFoundAndFollowsSwitchM) {
  struct Case {
    const char* what;
    size_t size;  // of the entry the other makes a file for
  };
  const Case cases[] = {{"small, written by the writers", 100},
                        {"large, written where decoded", 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directories(dir / "work");
    std::vector<RawMember> members;
    for (int i = 0; i < 600; ++i) members.push_back({Name(i), TextData(i == 450 ? c.size : 80, i)});
    WriteFile(dir / "LATE.LZH", Archive(members));
    const ToolRun run = LzhStalled({"e", "C:\\LATE.LZH"}, dir / "work", dir.path(),
                                   [&] { WriteFile(dir / "work" / Name(450), "theirs"); });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "lzh: " + Name(450) + ": exists already, skipped (/m1 overwrites)\n");
    EXPECT_EQ(ReadFile(dir / "work" / Name(450)), "theirs");
    EXPECT_EQ(ReadFile(dir / "work" / Name(451)), members[451].data);
    EXPECT_EQ(TreeContents(dir / "work").size(), 600u);
  }
}

// Later entries of a name that an earlier one, still being written, has taken follow /m as
// they do when the earlier file is complete.
TEST(ManySmallFiles, ALaterEntryOfANameJustHandedOverFollowsSwitchM) {
  struct Case {
    const char* m;
    const char* kept;     // the contents under F001.TXT: "first" or "second"
    bool numbered;        // the second went to F001.000
    const char* skipped;  // stderr
  };
  const Case cases[] = {
      {"/m0", "first", false, "lzh: F001.TXT: exists already, skipped (/m1 overwrites)\n"},
      {"/m1", "second", false, ""},
      {"/m2", "first", true, ""},
  };
  std::vector<RawMember> members;
  for (int i = 0; i < 200; ++i) members.push_back({Name(i), TextData(100, i)});
  members[1].data = "first";
  members.push_back({Name(1), "second"});
  for (int i = 200; i < 260; ++i) members.push_back({Name(i), TextData(100, i)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    ScratchDir dir;
    fs::create_directories(dir / "work");
    WriteFile(dir / "DUP.LZH", Archive(members));
    const ToolRun run = RunLzh({"e", c.m, "/n2", "C:\\DUP.LZH"}, dir / "work",
                               {"DOS_DRIVES=C=" + dir.path().string()});
    EXPECT_EQ(run.err, c.skipped);
    EXPECT_EQ(run.status, c.skipped[0] != 0 ? 1 : 0);
    const Files files = TreeContents(dir / "work");
    EXPECT_EQ(files.size(), c.numbered ? 261u : 260u);
    EXPECT_EQ(ReadFile(dir / "work" / Name(1)), c.kept);
    if (c.numbered) {
      EXPECT_EQ(ReadFile(dir / "work/F001.000"), "second");
    }
    EXPECT_EQ(ReadFile(dir / "work" / Name(259)), members.back().data);
  }
}

}  // namespace
}  // namespace lzhtest
