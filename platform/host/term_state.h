// What the terminal platform's files share: the PC's video memory, cursor and modes, the output
// encoder and the key decoder, and the terminal's own state.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/host/keys_decoder.h"
#include "platform/host/term_encoder.h"
#include "platform/platform.h"

namespace platform::host {

struct Terminal {
  uint8_t video[kVideoBytes];
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  int startLine = 6, endLine = 7;
  bool blink = true;
  int videoMode = 3;
  bool bellPending = false;
  // The terminal has become smaller than 80x25: a notice stands in for the screen, and keys
  // wait, until it is large enough again.
  bool tooSmall = false;
  bool noticeShown = false;
  std::string notice;
  ScreenEncoder encoder;
  KeyDecoder decoder;
};

Terminal& Term();

// Set by OpenConsole, cleared by CloseConsole and by the emergency restore of a signal.
extern volatile sig_atomic_t consoleOpen;
// Set when what the terminal shows is no longer known (it changed its size, a child program
// wrote on it): the next Present clears it and repaints everything.
extern volatile sig_atomic_t repaintNeeded;
// Set by SIGWINCH: the next Present measures the terminal again.
extern volatile sig_atomic_t resized;

// NO_COLOR set to anything but the empty text: the display counts as monochrome, and
// attributes are shown with bold, underline and inverse instead of colours.
bool MonochromeDisplay();

// Milliseconds of the monotonic clock, for the key decoder.
uint32_t NowMs();

// Sends the bytes to the terminal in one write (more only when the terminal takes less).
void SendToTerminal(const std::string& bytes);

}  // namespace platform::host
