// mkpackage try: the package runs on a fresh drive C that holds only the package, the command
// lists what was installed, and the drive goes away unless kept; the user's own directory is
// never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/mkpackage/helpers.h"

namespace {

namespace fs = std::filesystem;
using mkpackage_test::Mkpackage;
using mkpackage_test::RunResult;
using mkpackage_test::TempDir;
using mkpackage_test::WriteFile;

// The headless installer takes its keys from ZP_KEYS, which reaches it through mkpackage.
class KeyScript {
 public:
  explicit KeyScript(const std::string& keys) { setenv("ZP_KEYS", keys.c_str(), 1); }
  ~KeyScript() { unsetenv("ZP_KEYS"); }
  KeyScript(const KeyScript&) = delete;
  KeyScript& operator=(const KeyScript&) = delete;
};

fs::path BuildPackage(const TempDir& dir, const std::string& stub,
                      std::vector<std::string> options = {}) {
  options.insert(options.end(), {"--stub", stub});
  return mkpackage_test::SmallPackage(dir, options);
}

// The drive the command named: "..., drive C is PATH".
fs::path DriveOf(const std::string& out) {
  const std::string mark = "drive C is ";
  const size_t at = out.find(mark);
  if (at == std::string::npos) return {};
  return out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
}

std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(entry.path(), root).generic_string() +
                    (entry.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Try, AHostPackageInstallsOnADriveOfItsOwnWhichIsListedAndRemoved) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, ZP_STUB_HEADLESS);
  TempDir user;  // where the user runs the command: nothing may appear there
  KeyScript keys("<Enter>y<Esc>");
  const RunResult run = Mkpackage({"try", package.string()}, user.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const fs::path drive = DriveOf(run.out);
  ASSERT_FALSE(drive.empty()) << run.out;
  EXPECT_FALSE(fs::exists(drive)) << run.out;
  EXPECT_FALSE(fs::exists(drive.parent_path())) << run.out;
  EXPECT_TRUE(fs::is_empty(user.path()));
  for (const char* line : {"ZAMTROVE.EXE ended with status 0\n",
                           "installed on drive C: 2 files, 2 directories, 20011 bytes\n",
                           "  C:\\ZAM\\\n", "  C:\\ZAM\\DOCS\\\n", "  C:\\ZAM\\DOCS\\GUIDE.TXT\n",
                           "  C:\\ZAM\\ZAM.TXT\n", "the drive is removed\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(Try, KeptTheDriveHoldsThePackageAndWhatItInstalled) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, ZP_STUB_HEADLESS);
  KeyScript keys("<Enter>y<Esc>");
  const RunResult run = Mkpackage({"try", package.string(), "--keep", (dir / "kept").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(DriveOf(run.out), dir / "kept");
  const std::vector<std::string> want = {"ZAM/", "ZAM/DOCS/", "ZAM/DOCS/GUIDE.TXT", "ZAM/ZAM.TXT",
                                         "ZAMTROVE.EXE"};
  EXPECT_EQ(Tree(dir / "kept"), want);
  EXPECT_EQ(mkpackage_test::ReadFile(dir / "kept" / "ZAM" / "DOCS" / "GUIDE.TXT"),
            std::string(20000, 'g'));
  EXPECT_EQ(mkpackage_test::ReadFile(dir / "kept" / "ZAMTROVE.EXE"),
            mkpackage_test::ReadFile(package));
  EXPECT_NE(run.out.find("the drive is kept in " + (dir / "kept").string()), std::string::npos)
      << run.out;

  // A second trial into the same place would mix with the first: refused, nothing changed.
  const RunResult again = Mkpackage({"try", package.string(), "--keep", (dir / "kept").string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("kept: not empty; the drive must hold only the package"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(Tree(dir / "kept"), want);
}

TEST(Try, APackageLeftWithoutInstallingSaysSoWithItsStatus) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, ZP_STUB_HEADLESS);
  KeyScript keys("<Esc>");
  const RunResult run = Mkpackage({"try", package.string()});
  EXPECT_EQ(run.status, 2) << run.out << run.err;  // the installer's status: left by the user
  EXPECT_NE(run.out.find("ZAMTROVE.EXE ended with status 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("nothing was installed: drive C holds only ZAMTROVE.EXE\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(DriveOf(run.out)));
}

TEST(Try, RefusalsNameWhatIsWrong) {
  TempDir dir;
  WriteFile(dir / "stub.bin", mkpackage_test::FakeStub().replace(0, 2, "##"));
  const fs::path package = BuildPackage(dir, (dir / "stub.bin").string());
  TempDir good;
  const fs::path runnable = BuildPackage(good, ZP_STUB_HEADLESS);
  WriteFile(dir / "NOTAPKG.EXE", "MZ and nothing of a package");
  WriteFile(dir / "file", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"not a package",
       {"try", (dir / "NOTAPKG.EXE").string()},
       1,
       "not a package the installer can run"},
      {"neither DOS nor Linux",
       {"try", package.string()},
       1,
       "its installer is neither a DOS program nor a Linux one (ELF or script)"},
      {"no package", {"try"}, 2, "usage: mkpackage try PACKAGE [--keep DIR]"},
      {"--keep without a directory",
       {"try", package.string(), "--keep"},
       2,
       "usage: mkpackage try"},
      {"--keep on a file",
       {"try", runnable.string(), "--keep", (dir / "file").string()},
       1,
       "file: not a directory"},
  };
  for (const Case& c : cases) {
    const RunResult run = Mkpackage(c.args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
  }
}

TEST(Try, EndedByASignalTheCommandStillRemovesTheDriveButCtrlCIsThePackages) {
  TempDir dir;
  // A script as the stub: it says it runs and waits, as an installer waits for its user.
  std::string stub = mkpackage_test::FakeStub();
  stub.replace(0, 2, "#!");
  stub.insert(2, "/bin/sh\necho the package runs; exec sleep 30\n#");
  WriteFile(dir / "stub.sh", stub);
  const fs::path package = BuildPackage(dir, (dir / "stub.sh").string());
  fs::permissions(package, fs::perms::owner_all, fs::perm_options::add);
  for (int signal : {SIGTERM, SIGHUP}) {
    const fs::path out = dir / "out";
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      setpgid(0, 0);  // the signal is sent to mkpackage alone, not to the package's sleep
      execl(MKPACKAGE_BINARY, "mkpackage", "try", package.c_str(), nullptr);
      _exit(127);
    }
    std::string shown;
    // Up to 30 s: generous for the sanitizer build on a busy machine.
    for (int i = 0; i < 1200 && shown.find("the package runs") == std::string::npos; ++i) {
      usleep(25000);
      shown = fs::exists(out) ? mkpackage_test::ReadFile(out) : "";
    }
    const fs::path drive = DriveOf(shown);
    ASSERT_FALSE(drive.empty()) << shown;
    EXPECT_TRUE(fs::exists(drive / "ZAMTROVE.EXE")) << shown;
    // Ctrl-C is the package's to handle: the command goes on waiting for it.
    kill(child, SIGINT);
    usleep(100000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "SIGINT ended mkpackage";
    kill(child, signal);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
    EXPECT_FALSE(fs::exists(drive.parent_path())) << signal << ": " << drive;
    kill(-child, SIGKILL);  // the package's sleep, which no terminal ends here
  }
}

// One tmux server of its own, with an 80x25 window running a shell command.
class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_("zp_try_" + std::to_string(getpid())) {
    ok_ = Tmux::Run({"new-session", "-d", "-x", "80", "-y", "25", command}) == 0;
  }
  ~Tmux() { Run({"kill-server"}); }
  bool ok() const { return ok_; }
  void Keys(const std::string& keys) const { Run({"send-keys", "-t", "0", keys}); }
  std::string Pane() const {
    TempDir capture;
    Run({"capture-pane", "-p", "-t", "0", "-S", "-100"}, capture / "pane");
    return mkpackage_test::ReadFile(capture / "pane");
  }
  // Waits until the pane shows text; false after the limit (a fault, not a measurement: it is
  // generous for the sanitizer build on a busy machine).
  bool WaitFor(const std::string& text, int seconds = 60) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }

 private:
  int Run(std::vector<std::string> args, const fs::path& output = "/dev/null") const {
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    std::string line = "/usr/bin/tmux";
    for (const std::string& arg : args) line += " '" + arg + "'";
    return std::system((line + " > " + output.string() + " 2>&1").c_str());
  }

  std::string socket_;
  bool ok_ = false;
};

TEST(Try, TheRealInstallerRunsInThisTerminal) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, ZP_STUB);
  Tmux tmux("cd " + dir.path().string() + " && " + mkpackage_test::MkpackagePath() + " try " +
            package.string() + "; echo try ended $?; sleep 60");
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM")) << tmux.Pane();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Create? (y/n)")) << tmux.Pane();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("ZAM TROVE IS NOW INSTALLED")) << tmux.Pane();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("try ended 0")) << tmux.Pane();
  const std::string pane = tmux.Pane();
  for (const char* line : {"ZAMTROVE.EXE ended with status 0", "installed on drive C: 2 files",
                           "  C:\\ZAM\\ZAM.TXT", "the drive is removed"})
    EXPECT_NE(pane.find(line), std::string::npos) << line << "\n" << pane;
  EXPECT_FALSE(fs::exists(DriveOf(pane))) << pane;
}

// A DOS program as the package's stub: it writes C:\HELLO.TXT and ends, as an installer that
// installs one file without asking would.
std::string HelloStub() {
  const unsigned char header[32] = {'M', 'Z',  85,   0, 1, 0,    0,    0, 2, 0, 0x00,
                                    1,   0xFF, 0xFF, 0, 0, 0xFE, 0x0F, 0, 0, 0, 0,
                                    0,   0,    0x1C, 0, 0, 0,    0,    0, 0, 0};
  const unsigned char code[32] = {
      0x0E, 0x1F,                    // push cs; pop ds
      0xB4, 0x3C, 0x31, 0xC9,        // create: ah 3Ch, cx 0
      0xBA, 0x20, 0x00, 0xCD, 0x21,  // dx = the name; int 21h
      0x89, 0xC3,                    // bx = the handle
      0xB4, 0x40, 0xB9, 0x0B, 0x00,  // write: ah 40h, cx 11
      0xBA, 0x2A, 0x00, 0xCD, 0x21,  // dx = the text; int 21h
      0xB4, 0x3E, 0xCD, 0x21,        // close
      0xB8, 0x00, 0x4C, 0xCD, 0x21,  // exit 0
  };
  std::string stub(reinterpret_cast<const char*>(header), sizeof header);
  stub.append(reinterpret_cast<const char*>(code), sizeof code);
  stub.append("HELLO.TXT\0installed\r\n", 21);
  // The patch record the builder fills in, behind the 85 bytes the loader reads.
  stub += "ZPKSTUB1" + std::string(12, ' ') + std::string(4, '\xFF') + std::string(8, '\0');
  return stub;
}

TEST(Try, ADosPackageRunsInDosboxOnADriveOfItsOwn) {
#ifndef ZP_HAVE_DOSBOX
  GTEST_SKIP() << "dosbox is not installed";
#else
  TempDir dir;
  WriteFile(dir / "HELLO.BIN", HelloStub());
  WriteFile(dir / "LHA.EXE", mkpackage_test::FakeArchiver());
  const fs::path package =
      BuildPackage(dir, (dir / "HELLO.BIN").string(), {"--archiver", (dir / "LHA.EXE").string()});
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const RunResult run = Mkpackage({"try", package.string(), "--keep", (dir / "kept").string()});
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("running ZAMTROVE.EXE in DOSBox, drive C is " + (dir / "kept").string()),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      run.out.find("installed on drive C: 1 files, 0 directories, 11 bytes\n  C:\\HELLO.TXT\n"),
      std::string::npos)
      << run.out;
  const std::vector<std::string> want = {"HELLO.TXT", "ZAMTROVE.EXE"};
  EXPECT_EQ(Tree(dir / "kept"), want);
  EXPECT_EQ(mkpackage_test::ReadFile(dir / "kept" / "HELLO.TXT"), "installed\r\n");
#endif
}

TEST(Try, ADosPackageWithoutADisplayIsRefusedBeforeAnythingRuns) {
  TempDir dir;
  WriteFile(dir / "HELLO.BIN", HelloStub());
  const fs::path package = BuildPackage(dir, (dir / "HELLO.BIN").string());
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  const RunResult run = Mkpackage({"try", package.string(), "--keep", (dir / "kept").string()});
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.find("needs a graphical display (DISPLAY is not set)") != std::string::npos ||
              run.err.find("DOSBox, which is not installed") != std::string::npos)
      << run.err;
  EXPECT_EQ(Tree(dir / "kept"), std::vector<std::string>{"ZAMTROVE.EXE"});
}

}  // namespace
