// The real stub on a terminal under tmux: an install that starts the product, and the
// terminal put back after Esc and after SIGTERM or SIGHUP in the middle of the unpacking.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::Exists;
using testing_pkg::ReadFile;
using testing_pkg::WriteFile;

// One tmux server of its own, with one window running a script in an 80x25 terminal.
class Tmux {
 public:
  // The script is made for the work directory where it leaves its records.
  // config: tmux commands for the server, such as "set -g alternate-screen off".
  explicit Tmux(const std::function<std::string(const TempDir& work)>& script,
                const std::string& config = "")
      : socket_("zp_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++count_)) {
    WriteFile(work_ / "script", script(work_));
    WriteFile(work_ / "tmux.conf", config + "\n");
    ok_ = Execute({"/usr/bin/tmux", "-L", socket_, "-f", work_ / "tmux.conf", "new-session", "-d",
                   "-x", "80", "-y", "25", "sh " + work_ / "script"})
              .status == 0;
  }
  void Resize(int columns, int rows) const {
    Execute({"/usr/bin/tmux", "-L", socket_, "resize-window", "-t", "0", "-x",
             std::to_string(columns), "-y", std::to_string(rows)});
  }
  ~Tmux() { Execute({"/usr/bin/tmux", "-L", socket_, "kill-server"}); }
  bool ok() const { return ok_; }
  const TempDir& work() const { return work_; }
  std::string Pane() const {
    return Execute({"/usr/bin/tmux", "-L", socket_, "capture-pane", "-p", "-t", "0"}).output;
  }
  // The pane with its colours as SGR sequences, as a terminal was told to draw them.
  std::string PaneWithColours() const {
    return Execute({"/usr/bin/tmux", "-L", socket_, "capture-pane", "-p", "-e", "-t", "0"}).output;
  }
  std::string Format(const std::string& format) const {
    return Execute({"/usr/bin/tmux", "-L", socket_, "display", "-p", "-t", "0", format}).output;
  }
  void Keys(const std::string& keys) const {
    Execute({"/usr/bin/tmux", "-L", socket_, "send-keys", "-t", "0", keys});
  }
  // Waits until the pane shows text; false after the limit (a fault, not a measurement: it is
  // generous for the sanitizer build on a busy machine).
  bool WaitFor(const std::string& text, int seconds = 60) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForFile(const std::string& path, int seconds = 60) const {
    for (int i = 0; i < seconds * 20 && !Exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Exists(path);
  }

 private:
  static inline int count_ = 0;  // a server of its own each: the last one may still be ending
  TempDir work_;
  std::string socket_;
  bool ok_ = false;
};

// The package runs in drive C's directory under its own shell, which records the terminal
// settings before and after and how the installer ended; the installer's process id is the
// shell's own, taken over by exec.
std::string Script(const TempDir& c, const TempDir& work) {
  return "cd " + c.path + "\nstty -g > " + work / "before" + "\nexport DOS_DRIVES=C=" + c.path +
         "\nsh -c 'echo $$ > " + work / "pid" + "; exec ./ZAMTROVE.EXE'\necho $? > " +
         work / "status.tmp" + "\nstty -g > " + work / "after" + "\nmv " + work / "status.tmp" +
         " " + work / "status" + "\necho the shell is back\nsleep 60\n";
}

class Terminal : public testing::Test {
 protected:
  // From the welcome screen into the unpacking, with the proposed target.
  void Install(const Tmux& tmux) {
    ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM"));
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Create? (y/n)"));
    tmux.Keys("y");
  }
  void Restored(const Tmux& tmux) {
    ASSERT_TRUE(tmux.WaitForFile(tmux.work() / "status"));
    EXPECT_EQ(ReadFile(tmux.work() / "after"), ReadFile(tmux.work() / "before"));
    EXPECT_TRUE(tmux.WaitFor("the shell is back"));
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n")
        << "main screen, cursor shown";
  }
};

TEST_F(Terminal, InstallsAndStartsTheProductInItsPlace) {
  TempDir product, c;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {"--start", "GO"}, true).status, 0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  Install(tmux);
  ASSERT_TRUE(tmux.WaitFor("Press return to start Zam Trove"));
  tmux.Keys("Enter");
  EXPECT_TRUE(tmux.WaitFor("Zam Trove was installed and started"));
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "0\n");
  EXPECT_TRUE(SameTree(product.path, c / "ZAM"));
}

// The welcome screen in the colour scheme's SGR colours, and the path field edited by typed keys:
// the first character replaces the proposal, the rest follow it.
TEST_F(Terminal, TheTargetScreenShowsItsColoursAndTypedKeysEditTheField) {
  TempDir product, c;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {}, true).status, 0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM"));
  tmux.Keys("D");
  tmux.Keys(":\\NEW");
  ASSERT_TRUE(tmux.WaitFor("D:\\NEW")) << tmux.Pane();
  const std::string screen = tmux.PaneWithColours();
  struct Expected {
    const char* what;
    const char* sgr;
  };
  for (const Expected& e : {
           Expected{"top bar, black on grey", "\x1b[30m\x1b[47m"},
           Expected{"window frame, bright white on grey", "\x1b[97m\x1b[47m \u2554\u2550\u2550"},
           Expected{"input box, yellow on red", "\x1b[93m\x1b[41m \u2551"},
           Expected{"edited field, yellow on blue", "\x1b[44mD:\\NEW "},
           Expected{"shadow, grey on black", "\x1b[37m\x1b[40m  "},
           Expected{"body, light cyan on blue", "\x1b[96m\x1b[44m"},
       })
    EXPECT_NE(screen.find(e.sgr), std::string::npos) << e.what << "\n" << screen;
  for (const char* glyph : {"\u2554", "\u2557", "\u255a", "\u255d", "\u2551", "\u2550"})
    EXPECT_NE(screen.find(glyph), std::string::npos) << glyph;
  tmux.Keys("Escape");
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "2\n");
}

TEST_F(Terminal, ALargeNestedTreeInstallsByteIdentical) {
  TempDir product, c, scratch;
  LargeProduct(product.path);
  WriteFile(scratch / "README", "Read me first.\r\n");
  ASSERT_EQ(
      BuildPackage(product.path, c / "ZAMTROVE.EXE", {"--readme", scratch / "README"}, true).status,
      0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  Install(tmux);
  ASSERT_TRUE(tmux.WaitFor("Read me first.", 240));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit install."));
  tmux.Keys("Enter");
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "0\n");
  EXPECT_TRUE(SameTree(product.path, c / "ZAM", {"READTHIS.INS"}));
  EXPECT_EQ(ReadFile(c / "ZAM/READTHIS.INS"), "Read me first.\r\n");
}

TEST_F(Terminal, EscAtTheTargetPromptPutsTheTerminalBack) {
  TempDir product, c;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {}, true).status, 0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM"));
  tmux.Keys("Escape");
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "2\n");
}

// The archiver running at that moment is stopped first, so that neither its temporary file nor
// the installer's (~PACK1.LZH, ~LHA.EXE, ~FILES.LST) stays in the target.
TEST_F(Terminal, ASignalDuringTheUnpackingPutsTheTerminalBackAndLeavesNoTemporary) {
  TempDir product, built;
  LargeProduct(product.path);
  // One package for every signal: each run unpacks its own copy in a fresh drive C.
  ASSERT_EQ(BuildPackage(product.path, built / "ZAMTROVE.EXE", {}, true).status, 0);
  const std::string package = ReadFile(built / "ZAMTROVE.EXE");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir c;
    WriteFile(c / "ZAMTROVE.EXE", package);
    ASSERT_EQ(chmod((c / "ZAMTROVE.EXE").c_str(), 0755), 0);
    Tmux tmux([&](const TempDir& work) { return Script(c, work); });
    ASSERT_TRUE(tmux.ok());
    Install(tmux);
    ASSERT_TRUE(tmux.WaitFor("Unpacking:C:\\ZAM\\D")) << tmux.Pane();
    const pid_t installer = std::stoi(ReadFile(tmux.work() / "pid"));
    ASSERT_EQ(kill(installer, signal), 0);
    Restored(tmux);
    EXPECT_NE(ReadFile(tmux.work() / "status"), "0\n") << signal;
    for (const std::string& name : testing_pkg::Tree(c / "ZAM"))
      EXPECT_EQ(name.find('~'), std::string::npos) << name << " left by signal " << signal;
  }
}

// Keys typed while the archiver runs reach neither the child nor the screen: no echo of them
// stays in the unpacking window, and the run goes on to its end as if none had been typed.
TEST_F(Terminal, KeysTypedDuringTheUnpackingLeaveNoTraceOnTheScreen) {
  TempDir product, c;
  LargeProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {}, true).status, 0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  Install(tmux);
  ASSERT_TRUE(tmux.WaitFor("Unpacking:C:\\ZAM\\D")) << tmux.Pane();
  for (const char* keys : {"zz", "Up", "qq", "Enter"}) tmux.Keys(keys);
  const std::string during = tmux.Pane();
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit install.", 240));
  const std::string after = tmux.Pane();
  for (const std::string& pane : {during, after})
    for (const char* trace : {"zz", "qq", "^[[A", "[A"})
      EXPECT_EQ(pane.find(trace), std::string::npos) << trace << "\n" << pane;
  tmux.Keys("Enter");
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "0\n");
  EXPECT_TRUE(SameTree(product.path, c / "ZAM"));
}

// Without an alternate screen the terminal keeps what was drawn last: the installer leaves it
// cleared, after Esc and after a signal alike, so the shell's prompt does not land in a box.
TEST_F(Terminal, WithoutAnAlternateScreenTheLastScreenIsLeftCleared) {
  TempDir product;
  SmallProduct(product.path);
  enum End { kEsc, kSignal, kStart };
  for (const End end : {kEsc, kSignal, kStart}) {
    TempDir c;
    ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE",
                           end == kStart ? std::vector<std::string>{"--start", "GO"}
                                         : std::vector<std::string>{},
                           true)
                  .status,
              0);
    Tmux tmux([&](const TempDir& work) { return Script(c, work); }, "set -g alternate-screen off");
    ASSERT_TRUE(tmux.ok());
    if (end == kStart) {
      Install(tmux);
      ASSERT_TRUE(tmux.WaitFor("Press return to start Zam Trove"));
      tmux.Keys("Enter");
      // The product starts on the cleared screen, its line at the top.
      EXPECT_TRUE(tmux.WaitFor("Zam Trove was installed and started"));
    } else {
      ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM"));
      if (end == kSignal)
        ASSERT_EQ(kill(std::stoi(ReadFile(tmux.work() / "pid")), SIGTERM), 0);
      else
        tmux.Keys("Escape");
    }
    Restored(tmux);
    const std::string pane = tmux.Pane();
    for (const char* left : {"INSTALLATION PROGRAM", "IS NOW INSTALLED", "\u2554", "\u2551"})
      EXPECT_EQ(pane.find(left), std::string::npos) << left << " end " << end << "\n" << pane;
  }
}

// A terminal made smaller than 80x25 shows a notice instead of a broken screen, and keys wait;
// made large enough again, it shows the screen whole.
TEST_F(Terminal, ATerminalThatShrinksShowsANoticeUntilItIsLargeEnoughAgain) {
  TempDir product, c;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {}, true).status, 0);
  Tmux tmux([&](const TempDir& work) { return Script(c, work); });
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM"));
  tmux.Resize(60, 20);
  EXPECT_TRUE(tmux.WaitFor("Terminal too small (60x20): needs 80x25")) << tmux.Pane();
  tmux.Resize(79, 30);
  EXPECT_TRUE(tmux.WaitFor("Terminal too small (79x30): needs 80x25")) << tmux.Pane();
  tmux.Resize(80, 25);
  EXPECT_TRUE(tmux.WaitFor("ZAM TROVE INSTALLATION PROGRAM")) << tmux.Pane();
  EXPECT_TRUE(tmux.WaitFor("Installed with ZPack")) << "the whole screen";
  EXPECT_EQ(tmux.Pane().find("too small"), std::string::npos);
  // A key typed while the screen cannot be seen waits for it.
  tmux.Resize(80, 24);
  EXPECT_TRUE(tmux.WaitFor("Terminal too small (80x24): needs 80x25")) << tmux.Pane();
  tmux.Keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(Exists(tmux.work() / "status")) << "Esc acted on a screen nobody saw";
  tmux.Resize(80, 25);
  Restored(tmux);
  EXPECT_EQ(ReadFile(tmux.work() / "status"), "2\n");
}

}  // namespace
}  // namespace e2e
