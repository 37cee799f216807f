// Taking over the terminal and giving it back: raw mode, the alternate screen, no autowrap, a
// hidden cursor; restored by CloseConsole, at exit, and on the signals that end a program.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/host/device_error.h"
#include "platform/host/os_break.h"
#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/host/term_state.h"

namespace platform::host {

volatile sig_atomic_t consoleOpen = 0;
volatile sig_atomic_t repaintNeeded = 0;
volatile sig_atomic_t resized = 0;

namespace {

// Alternate screen (the user's screen comes back untouched), autowrap off (the last cell of the
// screen can be written without scrolling), cursor hidden until the program shows it.
constexpr char kEnterModes[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Everything undone in one constant string, so that a signal handler can send it: default
// colours, the terminal's own cursor shape, cursor shown, autowrap on, the normal screen.
constexpr char kRestoreModes[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
// A terminal without an alternate screen (the Linux console, tmux with alternate-screen off)
// keeps what was drawn last: a program broken off leaves it cleared.
constexpr char kBreakRestore[] = "\x1b[0m\x1b[H\x1b[2J\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

termios savedModes, rawModes, childModes;
struct sigaction savedResize;

// Called by the break handler, after the child and the files of the run are dealt with.
void EmergencyRestore() {
  if (!consoleOpen) return;
  consoleOpen = 0;
  (void)!write(STDOUT_FILENO, kBreakRestore, sizeof kBreakRestore - 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

void OnResize(int) {
  resized = 1;
  repaintNeeded = 1;
}

// A child program run to completion (the archiver, COPY) gets the terminal with output
// processing back but echo still off (no key typed meanwhile lands on the screen; the child's
// standard input is not the terminal), and may write on the screen: afterwards the screen is
// repainted as it was. When the child's output comes through the platform (outputForwarded),
// the terminal is lent only once the child writes something: a child that writes nothing (the
// archiver, once per installed file) costs no change of modes and no repaint.
bool childWrote = false;

void ShowChildOutput(std::string_view bytes) {
  if (!childWrote) {
    childWrote = true;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &childModes);
    SendToTerminal("\x1b[0m\x1b[?7h");
  }
  SendToTerminal(std::string(bytes));
}

// The screen goes out before a child starts, so that what the program shows (the file being
// unpacked) stands while the child runs; for children whose output is forwarded not more often
// than every kChildSlowMs, though, and so the frames of a progress animation: the installer
// runs the archiver once per file and draws a frame for every block it copies, and a screen
// sent to a pseudo-terminal for each costs more than many an archiver run. A screen held back
// goes out when the child runs longer, at the next start or frame that is due, or at the next
// Present.
bool heldBack = false;
timespec lastShown{};

int64_t MillisecondsSince(const timespec& then) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

void ShowNow() {
  heldBack = false;
  Present();
  clock_gettime(CLOCK_MONOTONIC, &lastShown);
}

// Shows the screen unless one went out less than kChildSlowMs ago.
void ShowWhenDue() {
  if (MillisecondsSince(lastShown) < kChildSlowMs)
    heldBack = true;
  else
    ShowNow();
}

void ShowHeldBack() {
  if (heldBack) ShowNow();
}

void ShowDeviceErrorAtCursor(std::string_view text) {
  ShowDeviceError(text, Term().cursorRow);
}

void LendTerminal(bool starting) {
  if (!consoleOpen) return;
  if (starting) {
    childWrote = false;
    if (!Hooks().outputForwarded) {
      ShowNow();
      ShowChildOutput({});
    } else {
      ShowWhenDue();
    }
  } else {
    if (!childWrote) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
    SendToTerminal("\x1b[?7l");
    repaintNeeded = 1;
    Present();
  }
}

void Refuse(const std::string& why) {
  WriteErr(why + "\n");
}

void InstallHandlers() {
  breakRestore = EmergencyRestore;
  CatchBreaks();
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, &savedResize);
}

void RemoveHandlers() {
  sigaction(SIGWINCH, &savedResize, nullptr);
}

}  // namespace
}  // namespace platform::host

namespace platform {

using namespace host;

void PresentProgress() {
  ShowWhenDue();
}

bool OpenConsole() {
  if (consoleOpen) return true;
  // A program started outside every mapped drive would stand at the root of the first one and
  // look for its files there: it says where it was instead, before the screen is taken.
  const std::string offMap = StartedOffTheMap();
  if (!offMap.empty()) {
    Refuse("The directory " + offMap + " lies on no drive of DOS_DRIVES (" + DriveMapText() +
           "): start the program from a directory on one of its drives, or unset DOS_DRIVES.");
    return false;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Refuse(
        "This program needs a terminal: its standard input and output must not be "
        "redirected.");
    return false;
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < kColumns ||
      size.ws_row < kRows) {
    Refuse("This program needs a terminal of at least 80 columns and 25 rows; this one has " +
           std::to_string(size.ws_col) + " columns and " + std::to_string(size.ws_row) + " rows.");
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) {
    Refuse("This program cannot set up the terminal.");
    return false;
  }
  termios& raw = rawModes;
  raw = savedModes;
  // Raw input and output as cfmakeraw has them, but Ctrl-C still interrupts (the signal
  // handler puts the terminal back); Ctrl-Z and Ctrl-\ become keys, because a stopped or
  // dumped program would leave the terminal in raw mode.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;

  childModes = raw;
  childModes.c_oflag = savedModes.c_oflag;
  InstallHandlers();
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(CloseConsole);
    atExitSet = true;
  }
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
    RemoveHandlers();
    Refuse("This program cannot set up the terminal.");
    return false;
  }
  consoleOpen = 1;
  repaintNeeded = 0;
  resized = 0;
  Term().tooSmall = false;
  SendToTerminal(kEnterModes);
  Term().encoder.Invalidate();
  Hooks().aroundChild = LendTerminal;
  Hooks().childOutput = ShowChildOutput;
  Hooks().childSlow = ShowHeldBack;
  Hooks().deviceError = ShowDeviceErrorAtCursor;
  return true;
}

void CloseConsole() {
  if (!consoleOpen) return;
  // The last screen (cleared, at the end of a run) goes out first: a terminal without an
  // alternate screen keeps it.
  Present();
  consoleOpen = 0;
  if (Hooks().aroundChild == LendTerminal) Hooks().aroundChild = nullptr;
  if (Hooks().childOutput == ShowChildOutput) Hooks().childOutput = nullptr;
  if (Hooks().childSlow == ShowHeldBack) Hooks().childSlow = nullptr;
  if (Hooks().deviceError == ShowDeviceErrorAtCursor) Hooks().deviceError = nullptr;
  SendToTerminal(kRestoreModes);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
  RemoveHandlers();
}

}  // namespace platform
