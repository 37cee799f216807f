// Terminal figures: bytes per refresh from the screen encoder, and CPU while waiting for a key
// on a pseudo-terminal, for 5 seconds, in a child process measured with wait4.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/term_encoder.h"
#include "platform/platform.h"

namespace {

using platform::kColumns;
using platform::kRows;
using platform::host::ScreenEncoder;
using platform::host::TermCursor;

// A text screen laid out as video memory: for each cell a character byte, then its attribute byte.
// Rows and columns count from 1.
struct Screen {
  uint8_t video[platform::kVideoBytes];
  explicit Screen(uint8_t ch = ' ', uint8_t attr = 0x07) { Fill(1, 1, kRows, kColumns, ch, attr); }
  // With 80 columns, row 2, column 3 is cell 82, so its bytes are 164 and 165. Nothing checks the
  // range; callers must stay on the screen.
  void Put(int row, int col, uint8_t ch, uint8_t attr) {
    int i = ((row - 1) * kColumns + col - 1) * 2;
    video[i] = ch;
    video[i + 1] = attr;
  }
  void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) Put(r, c, ch, attr);
  }
  void Text(int row, int col, std::string_view text, uint8_t attr) {
    for (char c : text) Put(row, col++, static_cast<uint8_t>(c), attr);
  }
  // Clears the whole box first, then draws double-line glyphs of code page 437 over its border.
  // The edge loops leave out the corners, which get their own glyphs.
  void Frame(int top, int left, int bottom, int right, uint8_t attr) {
    Fill(top, left, bottom, right, ' ', attr);
    for (int c = left + 1; c < right; ++c) Put(top, c, 0xCD, attr), Put(bottom, c, 0xCD, attr);
    for (int r = top + 1; r < bottom; ++r) Put(r, left, 0xBA, attr), Put(r, right, 0xBA, attr);
    Put(top, left, 0xC9, attr);
    Put(top, right, 0xBB, attr);
    Put(bottom, left, 0xC8, attr);
    Put(bottom, right, 0xBC, attr);
  }
};

Screen InstallerScreen() {
  Screen s(' ', 0x1B);
  s.Fill(1, 1, 1, 80, ' ', 0x70);
  s.Text(1, 30, "Zamtrove Installation", 0x70);
  s.Fill(25, 1, 25, 80, ' ', 0x70);
  s.Text(25, 2, "Esc = Quit   Enter = Accept", 0x70);
  s.Frame(6, 10, 18, 70, 0x7F);
  // The box covers rows 6 to 18 and columns 10 to 70; these two strips lie one cell beyond its
  // bottom and right edges, as a shadow.
  s.Fill(19, 12, 19, 71, ' ', 0x07);
  s.Fill(7, 71, 19, 71, ' ', 0x07);
  s.Text(8, 25, "Welcome to the installation", 0x7E);
  s.Text(12, 14, "Install to:", 0x7F);
  s.Text(14, 14, "C:\\ZAMTROVE                 ", 0x1E);
  return s;
}

// A page of the read-me viewer: title and legend bars, 22 full lines of text.
Screen ViewerScreen() {
  Screen s(' ', 0x1B);
  s.Fill(1, 1, 2, 80, ' ', 0x70);
  s.Text(1, 3, "READTHIS.INS", 0x70);
  s.Fill(25, 1, 25, 80, ' ', 0x70);
  s.Text(25, 2, "PgUp PgDn Home End  F10 = Print  Esc = Done", 0x70);
  // A fixed seed gives the same page on every run, so byte counts can be compared between runs.
  unsigned seed = 1;
  for (int r = 3; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      seed = seed * 1103515245 + 12345;
      // Bits 16 to 19 being zero forces index 6, the space; otherwise a remainder from 0 to 14
      // picks the character. The first seed computed, 1103527590, has 6 in those bits and
      // remainder 14, so the page starts with a full stop.
      s.Put(r, c, static_cast<uint8_t>("etaoin shrdlu,."[seed >> 16 & 15 ? (seed >> 8) % 15 : 6]),
            0x1B);
    }
  return s;
}

// The attribute steps by 37, so neighbouring cells never share one and the encoder cannot merge
// them into runs of a colour.
Screen WorstScreen() {
  Screen s;
  for (int i = 0; i < kRows * kColumns; ++i)
    s.Put(i / kColumns + 1, i % kColumns + 1, static_cast<uint8_t>(0xB0 + i % 48),
          static_cast<uint8_t>(i * 37 % 256));
  return s;
}

// Compares character and attribute together, so a cell in which both differ counts once.
int Changed(const Screen& a, const Screen& b) {
  int n = 0;
  for (int i = 0; i < kRows * kColumns; ++i)
    n += std::memcmp(a.video + i * 2, b.video + i * 2, 2) != 0;
  return n;
}

// The first Encode brings a new encoder to the starting screen and its output is dropped; only the
// bytes of the second, the refresh itself, are counted.
size_t Bytes(const Screen& before, const Screen& after, TermCursor cursor) {
  ScreenEncoder e;
  std::string out;
  e.Encode(before.video, cursor, {}, out);
  out.clear();
  e.Encode(after.video, cursor, {}, out);
  return out.size();
}

// A bound of 0 means the figure is only printed. Otherwise it must stay strictly below: 12,288
// bytes against a bound of 12 * 1024 fails.
bool Report(const char* what, double figure, const char* unit, double bound) {
  bool ok = bound <= 0 || figure < bound;
  if (bound > 0)
    std::printf("  %-58s %9.2f %-6s (bound < %.0f)%s\n", what, figure, unit, bound,
                ok ? "" : "  EXCEEDED");
  else
    std::printf("  %-58s %9.2f %-6s (no bound)\n", what, figure, unit);
  return ok;
}

// CPU seconds (user + system) a child spends on a pseudo-terminal of 80x25 while it waits.
double WaitingCpu(bool polling, double& wallSeconds) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  // The child gets the pseudo-terminal as its standard input and output; the parent keeps the
  // master end, to drain the screen output and send the key.
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return -1;
  if (child == 0) {
    // _exit skips the stdio buffers copied by the fork, which may still hold the parent's report
    // lines and would print them twice.
    if (!platform::OpenConsole()) _exit(3);
    Screen s = InstallerScreen();
    std::memcpy(platform::VideoMemory(), s.video, sizeof s.video);
    platform::SetCursorPos(14, 14);
    platform::ShowCursor(true);
    if (polling) {
      // The line editor's and the viewer's loop, for 91 ticks (5 seconds).
      uint32_t start = platform::Ticks();
      // The PC clock ticks about 18.2 times a second, so 91 ticks are 5 seconds. The unsigned
      // difference stays right if the counter wraps.
      while (platform::Ticks() - start < 91) {
        if (platform::KeyAvailable()) platform::ReadKey();
        platform::Idle();
      }
    } else {
      platform::ReadKey();
    }
    platform::Exit(0);
  }
  timespec begin{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &begin);
  // The polling child stops by its own clock and needs no key; the blocking one is released by a
  // key after 5 seconds.
  bool keySent = polling;
  char buffer[4096];
  int status = 0;
  rusage usage{};
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    // The output has to be read, or a full terminal buffer could block the child. The 100 ms limit
    // lets the loop check the time and the child even when nothing arrives.
    poll(&fd, 1, 100);
    if (fd.revents & POLLIN) {
      if (read(master, buffer, sizeof buffer) <= 0 && errno != EINTR) fd.revents = POLLHUP;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double elapsed = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) / 1e9;
    if (!keySent && elapsed >= 5.0) {
      (void)!write(master, "x", 1);
      keySent = true;
    }
    // Polls for the child's end without blocking, and takes the CPU times of this child alone.
    if (wait4(child, &status, WNOHANG, &usage) == child) break;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  wallSeconds = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) / 1e9;
  close(master);
  // A negative result marks failure, which main tests before it divides by the wall time.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  bool ok = true;
  TermCursor cursor{14, 19, true, false};
  Screen dots('.', 0x07);
  Screen installer = InstallerScreen();
  std::printf("terminal output, bytes per refresh:\n");
  std::printf("  (changed cells: installer %d, viewer page %d, worst %d)\n",
              Changed(dots, installer), Changed(installer, ViewerScreen()),
              Changed(installer, WorstScreen()));
  // &= evaluates its right side even after a miss, so one exceeded bound does not hide the later
  // figures.
  ok &= Report("full repaint, installer screen (2,000 cells changed)",
               double(Bytes(dots, installer, cursor)), "bytes", 12 * 1024);
  ok &= Report("full repaint, read-me viewer page",
               double(Bytes(installer, ViewerScreen(), cursor)), "bytes", 12 * 1024);
  ok &= Report("full repaint, frame glyphs each in its own colour",
               double(Bytes(installer, WorstScreen(), cursor)), "bytes", 0);
  Screen one = installer;
  // The bottom right corner in an attribute used nowhere else on this screen, so the refresh needs
  // both a cursor move and a colour change.
  one.Put(25, 80, 0xDB, 0xCE);
  ok &= Report("one cell changed, far from the cursor, new colour",
               double(Bytes(installer, one, cursor)), "bytes", 32);
  Screen typed = installer;
  // The path field starts at column 14, so column 19 holds the M of ZAMTROVE; the attribute stays
  // 0x1E and only the character changes.
  typed.Put(14, 19, 'X', 0x1E);
  ok &= Report("one cell changed under the cursor (typing)",
               double(Bytes(installer, typed, cursor)), "bytes", 32);

  std::printf("CPU while waiting for a key (pseudo-terminal, 5 s):\n");
  for (bool polling : {true, false}) {
    double wall = 0;
    double cpu = WaitingCpu(polling, wall);
    if (cpu < 0) {
      std::printf("  the waiting child failed\n");
      ok = false;
      continue;
    }
    // For example, 0.02 s of CPU over 5 s is 0.4 %, within the bound of 1.
    ok &= Report(
        polling ? "KeyAvailable/Idle loop (editor, viewer), % of a core" : "ReadKey, % of a core",
        100.0 * cpu / wall, "%", 1);
    if (polling) std::printf("  (91 ticks of the PC clock took %.2f s; 5.00 s expected)\n", wall);
  }
  return ok ? 0 : 1;
}
