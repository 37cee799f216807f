// A signal that breaks the archiver off in the middle of an entry: the partial temporary file
// goes with it, and no part of the entry stands under its final name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

bool HasTemporary(const fs::path& dir) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (entry.path().filename().string().rfind("~LZH", 0) == 0) return true;
  return false;
}

// Starts "lzh e ARCHIVE" in dir, stops it as soon as its temporary file is there, and sends the
// signal. False when the extraction ended before it could be caught.
bool BreakOff(const fs::path& dir, int sig, int& status) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string lzh = Lzh();
    execl(lzh.c_str(), lzh.c_str(), "e", "BIG.LZH", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool caught = false;
  for (;;) {
    if (HasTemporary(dir)) {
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

TEST(Break, EachSignalRemovesThePartialTemporaryFile) {
  ScratchDir source;
  WriteFile(source / "BIG.DAT", RandomData(48 << 20, 7));
  ASSERT_EQ(RunLzh({"a", "/z1", "BIG.LZH", "BIG.DAT"}, source.path()).status, 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    fs::copy_file(source / "BIG.LZH", dir / "BIG.LZH");
    int status = 0;
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
      caught = BreakOff(dir.path(), sig, status);
    ASSERT_TRUE(caught) << "the extraction always ended before its temporary file was seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " status " << status;
    EXPECT_EQ(TreeContents(dir.path()).size(), 1u) << "only the archive is left, signal " << sig;
  }
}

}  // namespace
}  // namespace lzhtest
