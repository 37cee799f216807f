// mkpackage try: the package run as its user would run it, on a drive C of its own that holds
// only the package: a Linux package in this terminal, a DOS package in DOSBox. What it
// installed is listed at the end; the drive is removed unless --keep names where it stays.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/scratch_drive.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

constexpr char kUsage[] = "usage: mkpackage try PACKAGE [--keep DIR]";
constexpr char kHelp[] =
    "Runs the package as its user would, on a fresh drive C that holds only the package: a\n"
    "Linux package in this terminal, a DOS package in DOSBox. Then lists what was installed\n"
    "and removes the drive.\n"
    "  --keep DIR    the drive is DIR (created, or empty), and it stays\n";
// Beyond this many, the list of what was installed gives only the count.
constexpr size_t kListed = 40;

struct TryArgs {
  std::string package, keep;
};

std::optional<TryArgs> Parse(const std::vector<std::string>& args) {
  TryArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--keep" && i + 1 < args.size() && parsed.keep.empty()) {
      parsed.keep = args[++i];
    } else if (parsed.package.empty() && !args[i].empty() && args[i][0] != '-') {
      parsed.package = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.package.empty()) return std::nullopt;
  return parsed;
}

// The terminal's Ctrl-C and Ctrl-\ reach the package, which handles them; this process waits
// for it all the same, so that the drive is still listed and removed.
class IgnoredInterrupts {
 public:
  IgnoredInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~IgnoredInterrupts() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

 private:
  struct sigaction interrupt_ {
  }, quit_{};
};

// Runs argv in dir with the extra environment settings; the exit status, or 128 + the signal.
int Run(const std::vector<std::string>& argv, const fs::path& dir,
        const std::vector<std::string>& settings) {
  std::fflush(nullptr);
  IgnoredInterrupts ignored;
  const pid_t child = fork();
  if (child < 0)
    throw Failure(std::string("cannot start a process (") + std::strerror(errno) + ")");
  if (child == 0) {
    // Not this process's handlers: the one that removes the drive is the parent's alone.
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "mkpackage: %s: cannot be started (%s)\n", args[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

int RunInThisTerminal(const PackageView& view, const ScratchDrive& drive) {
  std::printf("running %s in this terminal, drive C is %s\n", view.packageName.c_str(),
              drive.Root().c_str());
  return Run({"./" + view.packageName}, drive.Root(), {"DOS_DRIVES=C=" + drive.Root().string()});
}

int RunInDosbox(const PackageView& view, ScratchDrive& drive) {
  if (!OnPath("dosbox"))
    throw Failure(
        "a DOS package runs in DOSBox, which is not installed (Debian's dosbox: "
        "apt-get install dosbox)");
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr)
    throw Failure(
        "a DOS package runs in DOSBox, which needs a graphical display (DISPLAY is "
        "not set)");
  if (drive.Root().string().find('"') != std::string::npos)
    throw Failure(drive.Root().string() + ": DOSBox cannot mount a path with a quote in it");
  // The settings of a plain PC, not the user's own DOSBox configuration.
  const fs::path conf = drive.Beside("dosbox.conf");
  std::ofstream(conf) << "[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n[autoexec]\n";
  std::printf("running %s in DOSBox, drive C is %s\n", view.packageName.c_str(),
              drive.Root().c_str());
  return Run({"dosbox", "-conf", conf.string(), "-c", "mount c \"" + drive.Root().string() + "\"",
              "-c", "c:", "-c", view.packageName, "-c", "exit"},
             drive.Beside(""), {});
}

void ReportInstalled(const ScratchDrive& drive, const std::string& packageName) {
  const std::vector<std::string> names = FilesBelow(drive.Root(), packageName);
  if (names.empty()) {
    std::printf("nothing was installed: drive C holds only %s\n", packageName.c_str());
    return;
  }
  size_t files = 0;
  uintmax_t bytes = 0;
  for (const std::string& name : names) {
    if (name.back() == '/') continue;
    ++files;
    std::error_code error;
    const uintmax_t size = fs::file_size(drive.Root() / name, error);
    if (!error) bytes += size;
  }
  std::printf("installed on drive C: %zu files, %zu directories, %ju bytes\n", files,
              names.size() - files, bytes);
  for (size_t i = 0; i < names.size() && i < kListed; ++i) {
    std::string dosName = names[i];
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    std::printf("  C:\\%s\n", dosName.c_str());
  }
  if (names.size() > kListed) std::printf("  ... and %zu more\n", names.size() - kListed);
}

}  // namespace

int Try(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  const std::optional<TryArgs> parsed = Parse(args);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  const PackageView view = OpenPackage(parsed->package);
  std::string target = TargetOf(parsed->package);
  // A script is a Linux program too.
  if (target == "unknown" && InputFile(parsed->package).Read(0, 2) == "#!") target = "host";
  if (target == "unknown")
    throw Failure(parsed->package +
                  ": its installer is neither a DOS program nor a Linux one (ELF or script)");
  ScratchDrive drive(parsed->keep);
  PlacePackage(parsed->package, view, drive.Root());
  const int status = target == "DOS" ? RunInDosbox(view, drive) : RunInThisTerminal(view, drive);
  if (target == "DOS")
    std::printf("DOSBox ended with status %d\n", status);
  else
    std::printf("%s ended with status %d\n", view.packageName.c_str(), status);
  ReportInstalled(drive, view.packageName);
  if (drive.Kept())
    std::printf("the drive is kept in %s\n", drive.Root().c_str());
  else
    std::printf("the drive is removed\n");
  return target == "DOS" ? (status == 0 ? 0 : 1) : status;
}

}  // namespace mkpackage
