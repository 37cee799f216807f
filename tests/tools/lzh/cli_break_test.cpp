// A file that the archiver is writing is never seen under its final name: not while it is being
// written, not after a signal broke the archiver off in the middle of it. A new name appears
// only with its whole file, a file that is replaced stays as it was until the new one is
// complete, and a break leaves nothing of the partial file behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

constexpr size_t kBig = 48 << 20;

// A sanitized archiver reads /proc/self/maps as it starts, so it cannot run without /proc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRunsWithoutProc = false;
#elif defined(__has_feature)
constexpr bool kRunsWithoutProc = !__has_feature(address_sanitizer);
#else
constexpr bool kRunsWithoutProc = true;
#endif

struct Case {
  const char* what;
  const char* switches;
  const char* existing;  // BIG.DAT before the run; nullptr when there is none
  bool withoutProc;      // /proc hidden from the archiver, which then has no unnamed files
};
const Case kCases[] = {
    {"a new name", "/m0", nullptr, false},
    {"a file replaced by way of a temporary file", "/m1", "what was there", false},
    {"a new name by way of a temporary file, without /proc", "/m0", nullptr, true},
};

// How far the child has written into a file of dir other than the archive: the position of its
// descriptor, whatever name (or none) the file has; -1 when it has no such file open.
long long WrittenBy(pid_t child, const fs::path& dir) {
  const std::string proc = "/proc/" + std::to_string(child);
  const std::string inside = dir.string() + "/";
  long long most = -1;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator(proc + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (error || target.string().rfind(inside, 0) != 0 || target == dir / "BIG.LZH") continue;
    std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
    std::string key;
    long long pos = -1;
    if (info >> key >> pos && key == "pos:" && pos > most) most = pos;
  }
  return most;
}

// Exit status of a child that may not hide /proc from itself.
constexpr int kCannotHideProc = 125;

// Starts "lzh e SWITCHES BIG.LZH" in dir and stops it once it has written a part of BIG.DAT,
// but not all of it. False when the extraction ended, or got through its file, before it could
// be caught (the child is then gone); noHiding set when /proc could not be hidden.
bool StopMidWrite(const fs::path& dir, const Case& c, pid_t& child, bool& noHiding) {
  child = fork();
  if (child == 0) {
    if (c.withoutProc && (unshare(CLONE_NEWNS) != 0 ||
                          mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                          mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0)) {
      _exit(kCannotHideProc);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string lzh = Lzh();
    execl(lzh.c_str(), lzh.c_str(), "e", c.switches, "BIG.LZH", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  for (;;) {
    if (WrittenBy(child, dir) > 0) {
      kill(child, SIGSTOP);
      waitpid(child, &status, WUNTRACED);
      const long long written = WrittenBy(child, dir);
      if (WIFSTOPPED(status) && written > 0 && written < static_cast<long long>(kBig)) return true;
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      noHiding = WIFEXITED(status) && WEXITSTATUS(status) == kCannotHideProc;
      return false;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}

// The child stopped in the middle of BIG.DAT; -1 when it could not be caught there, 0 when /proc
// cannot be hidden here (or the archiver cannot run without it).
pid_t StopMidWriteRetrying(const ScratchDir& dir, const Case& c) {
  pid_t child = -1;
  bool noHiding = false;
  noHiding = c.withoutProc && !kRunsWithoutProc;
  for (int attempt = 0; attempt < 5 && !noHiding; ++attempt) {
    if (c.existing) {
      WriteFile(dir / "BIG.DAT", c.existing);
    } else {
      fs::remove(dir / "BIG.DAT");
    }
    if (StopMidWrite(dir.path(), c, child, noHiding)) return child;
  }
  return noHiding ? 0 : -1;
}

// Sends sig (none when 0) to the stopped child, lets it go on, and gives how it ended.
int GoOn(pid_t child, int sig) {
  if (sig != 0) kill(child, sig);
  kill(child, SIGCONT);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Every name in dir, whatever it names, in order.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// While the file is written: no BIG.DAT at all, or the one that was there, unchanged.
void ExpectUntouched(const ScratchDir& dir, const Case& c) {
  if (c.existing) {
    EXPECT_EQ(ReadFile(dir / "BIG.DAT"), c.existing);
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "BIG.DAT")))
        << "a partial file under its name";
  }
}

class Break : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new ScratchDir;
    // Stored, so any bytes do: a megabyte of noise over and over is quick to make in the
    // sanitizer build.
    const std::string noise = RandomData(1 << 20, 7);
    std::string big;
    while (big.size() < kBig) big += noise;
    WriteFile(*source_ / "BIG.DAT", big);
    ASSERT_EQ(RunLzh({"a", "/z1", "BIG.LZH", "BIG.DAT"}, source_->path()).status, 0);
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  // The archive copied into dir and its extraction stopped in the middle of BIG.DAT, as
  // StopMidWriteRetrying.
  static pid_t StopInTheMiddle(const ScratchDir& dir, const Case& c) {
    fs::copy_file(*source_ / "BIG.LZH", dir / "BIG.LZH");
    return StopMidWriteRetrying(dir, c);
  }
  static ScratchDir* source_;
};
ScratchDir* Break::source_ = nullptr;

TEST_F(Break, TheNameShowsOnlyTheWholeFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const pid_t child = StopInTheMiddle(dir, c);
    if (child == 0) continue;  // no mount namespace for the test here
    ASSERT_GT(child, 0) << "the extraction always ended before it was seen writing";
    ExpectUntouched(dir, c);
    const int status = GoOn(child, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << " status " << status;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"BIG.DAT", "BIG.LZH"}));
    EXPECT_TRUE(ReadFile(dir / "BIG.DAT") == ReadFile(*source_ / "BIG.DAT")) << "the whole file";
  }
}

TEST_F(Break, EachSignalRemovesThePartialFile) {
  for (const Case& c : kCases) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig));
      ScratchDir dir;
      const pid_t child = StopInTheMiddle(dir, c);
      if (child == 0) continue;  // no mount namespace for the test here
      ASSERT_GT(child, 0) << "the extraction always ended before it was seen writing";
      ExpectUntouched(dir, c);
      const int status = GoOn(child, sig);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << " status " << status;
      ExpectUntouched(dir, c);
      const std::vector<std::string> before = c.existing
                                                  ? std::vector<std::string>{"BIG.DAT", "BIG.LZH"}
                                                  : std::vector<std::string>{"BIG.LZH"};
      EXPECT_EQ(Names(dir.path()), before) << "the archive, and what was there before";
    }
  }
}

}  // namespace
}  // namespace lzhtest
