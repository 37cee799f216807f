/*
 * Builds a temporary directory tree that plays the DOS drives of a test, and removes it
 * afterwards. The helpers work on that tree through host calls, so tests can check the platform
 * layer from outside it. Mount records each tmpfs in mounts_, which TearDown detaches before
 * deleting root_. InChild forks for code that may end its process and collects the output through
 * a pipe.
 */
#include "os_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace os_test {

void DrivesTest::SetUp() {
  char pattern[] = "/tmp/zp_os_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  // mkdtemp gives mode 0700, which would keep other users out.
  chmod(root_.c_str(), 0755);
  MakeHostDir(Host("c"));
  MakeHostDir(Host("d"));
  unsetenv("COMSPEC");
  unsetenv("DOS_PRN");
  platform::host::Hooks() = platform::host::OsHooks{};
  platform::CloseAll();
  ASSERT_TRUE(platform::host::SetDriveMap("C=" + Host("c") + ";D=" + Host("d")));
  platform::ClearError();
}

void DrivesTest::TearDown() {
  platform::CloseAll();
  if (chdir("/") != 0) ADD_FAILURE() << "chdir /";
  // Last mounted goes first, so a nested mount is detached before the one holding it.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HostExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void MakeHostDir(const std::string& path) {
  std::filesystem::create_directories(path);
  chmod(path.c_str(), 0755);
}

void InstallProbe(const std::string& path) {
  std::filesystem::copy_file(OS_PROBE, path, std::filesystem::copy_options::overwrite_existing);
  chmod(path.c_str(), 0755);
}

std::string InChild(const std::function<std::string()>& body, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  // Otherwise the child inherits unflushed output and could print it again.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    std::string report = body();
    ssize_t ignored = write(1, report.data(), report.size());
    (void)ignored;
    _exit(0);
  }
  // While the parent holds a write end, its read loop never sees the end.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  // Waiting before reading could hang on a child blocked by a full pipe.
  waitpid(pid, &st, 0);
  // Death by signal 9 gives 137, as in a shell.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return out;
}

bool DrivesTest::Mount(const std::string& relative, const std::string& options) {
  // Tried once per process. Private propagation keeps later mounts out of the host's namespace.
  static bool isolated = [] {
    return unshare(CLONE_NEWNS) == 0 &&
           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  std::string dir = Host(relative);
  MakeHostDir(dir);
  if (!isolated || mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  mounts_.push_back(dir);
  chmod(dir.c_str(), 0755);
  return true;
}

bool DrivesTest::RemountReadOnly(const std::string& relative) {
  return mount("tmpfs", Host(relative).c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace os_test
