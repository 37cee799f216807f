// A signal that breaks the archiver off in the middle of an entry: the partial file goes with
// it, whether it was a new name written in place or the temporary file that was to replace an
// existing one, which stays as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

bool Has(const fs::path& dir, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

// Starts "lzh e SWITCH BIG.LZH" in dir, stops it as soon as a file whose name begins with
// written is there, and sends the signal. False when the extraction ended before it could be
// caught.
bool BreakOff(const fs::path& dir, const char* switches, const std::string& written, int sig,
              int& status) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string lzh = Lzh();
    execl(lzh.c_str(), lzh.c_str(), "e", switches, "BIG.LZH", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool caught = false;
  for (;;) {
    if (Has(dir, written)) {
      kill(child, SIGSTOP);
      caught = true;
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) return false;
  }
  kill(child, sig);
  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  return caught;
}

TEST(Break, EachSignalRemovesThePartialFile) {
  ScratchDir source;
  WriteFile(source / "BIG.DAT", RandomData(48 << 20, 7));
  ASSERT_EQ(RunLzh({"a", "/z1", "BIG.LZH", "BIG.DAT"}, source.path()).status, 0);
  struct Case {
    const char* what;
    const char* switches;
    const char* existing;  // BIG.DAT before the run; nullptr when there is none
    const char* written;   // how the name of the file being written begins
  };
  const Case cases[] = {
      {"a new name, written in place", "/m0", nullptr, "BIG.DAT"},
      {"a file replaced by way of a temporary file", "/m1", "what was there", "~LZH"},
  };
  for (const Case& c : cases) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig));
      ScratchDir dir;
      fs::copy_file(source / "BIG.LZH", dir / "BIG.LZH");
      if (c.existing) WriteFile(dir / "BIG.DAT", c.existing);
      int status = 0;
      bool caught = false;
      for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        if (!c.existing) fs::remove(dir / "BIG.DAT");
        caught = BreakOff(dir.path(), c.switches, c.written, sig, status);
      }
      ASSERT_TRUE(caught) << "the extraction always ended before its file was seen";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << " status " << status;
      const auto left = TreeContents(dir.path());
      ASSERT_EQ(left.size(), c.existing ? 2u : 1u) << "the archive, and what was there before";
      if (c.existing) {
        EXPECT_EQ(ReadFile(dir / "BIG.DAT"), c.existing);
      }
    }
  }
}

}  // namespace
}  // namespace lzhtest
