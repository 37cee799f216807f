// The PC text screen on the terminal: video memory in process, sent by Present as the changes
// since the last refresh; cursor, video mode, blink select and the speaker.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/term_state.h"

namespace platform::host {

Terminal& Term() {
  static Terminal* terminal = [] {
    auto* t = new Terminal;
    for (int i = 0; i < kVideoBytes; i += 2) {
      t->video[i] = ' ';
      t->video[i + 1] = 0x07;
    }
    return t;
  }();
  return *terminal;
}

bool MonochromeDisplay() {
  static const bool mono = [] {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
  }();
  return mono;
}

void SendToTerminal(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that is gone: the input side notices and ends the run
    done += static_cast<size_t>(n);
  }
}

}  // namespace platform::host

namespace platform {

using namespace host;

uint8_t* VideoMemory() {
  return Term().video;
}

// Measures the terminal after a change of size; while it is smaller than the screen, says so
// in its top line instead of drawing a screen cut to pieces.
bool TerminalTooSmall(Terminal& t) {
  if (resized) {
    resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
      t.tooSmall = size.ws_col < kColumns || size.ws_row < kRows;
      t.noticeShown = false;
      if (t.tooSmall)
        t.notice = "Terminal too small (" + std::to_string(size.ws_col) + "x" +
                   std::to_string(size.ws_row) + "): needs 80x25";
    }
  }
  if (!t.tooSmall) return false;
  if (!t.noticeShown) SendToTerminal("\x1b[0m\x1b[H\x1b[2J" + t.notice);
  t.noticeShown = true;
  repaintNeeded = 1;  // everything, once it is large enough again
  return true;
}

void Present() {
  Terminal& t = Term();
  if (!consoleOpen || TerminalTooSmall(t)) return;
  std::string out;
  if (repaintNeeded) {
    repaintNeeded = 0;
    t.encoder.Invalidate();
    out += "\x1b[0m\x1b[2J";
  }
  TermCursor cursor =
      CursorOfBios(t.cursorRow, t.cursorCol, t.cursorVisible, t.startLine, t.endLine);
  RenderMode mode;
  mode.blink = t.blink;
  mode.mono = MonochromeDisplay();
  t.encoder.Encode(t.video, cursor, mode, out);
  if (t.bellPending) {
    out += '\a';
    t.bellPending = false;
  }
  if (!out.empty()) SendToTerminal(out);
}

void SetCursorPos(int row, int col) {
  Term().cursorRow = row;
  Term().cursorCol = col;
}
void ShowCursor(bool visible) {
  Term().cursorVisible = visible;
}
void SetCursorShape(int startLine, int endLine) {
  Term().startLine = startLine;
  Term().endLine = endLine;
}

// Bits 4-5 of the equipment word: 10 = 80x25 colour, 11 = monochrome.
uint16_t EquipmentWord() {
  return MonochromeDisplay() ? 0x0030 : 0x0020;
}

void SetTextMode() {
  Terminal& t = Term();
  bool mono = (EquipmentWord() & 0x30) == 0x30;
  t.videoMode = mono ? 7 : 3;
  // A mode set clears the screen and puts the cursor home in the adapter's default shape.
  for (int i = 0; i < kVideoBytes; i += 2) {
    t.video[i] = ' ';
    t.video[i + 1] = 0x07;
  }
  t.cursorRow = t.cursorCol = 1;
  t.cursorVisible = true;
  t.startLine = mono ? 11 : 6;
  t.endLine = mono ? 12 : 7;
  t.blink = true;
}

int VideoMode() {
  return Term().videoMode;
}
void SelectBlink(bool blink) {
  Term().blink = blink;
}

// The terminal's bell, sent with the screen it belongs to. Pitch and length are the terminal's;
// a tone of no pitch or no length is silence.
void Tone(int hz, int ticks) {
  if (hz <= 0 || ticks <= 0) return;
  Term().bellPending = consoleOpen;
  Present();
}

}  // namespace platform
