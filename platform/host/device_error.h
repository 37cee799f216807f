// A device error as DOS's critical-error handler reports it: on the screen from the cursor's
// row, whatever the command's output is redirected to, then a key to go on. The consoles (the
// terminal and the headless one) hand it to Hooks().deviceError; the caller repaints afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform::host {

// Lines separated by '\n', each cut at 80 characters, written over the screen's characters
// (their colours stay), moved up as far as needed for all of them to fit.
inline void ShowDeviceError(std::string_view text, int cursorRow) {
  int lines = 1;
  for (char c : text) lines += c == '\n';
  int row = cursorRow + lines - 1 > kRows ? kRows - lines + 1 : cursorRow;
  if (row < 1) row = 1;
  uint8_t* video = VideoMemory();
  int col = 1;
  for (char c : text) {
    if (c == '\n') {
      ++row;
      col = 1;
    } else if (row <= kRows && col <= kColumns) {
      video[((row - 1) * kColumns + col - 1) * 2] = static_cast<uint8_t>(c);
      ++col;
    }
  }
  Present();
  ReadKey();
}

}  // namespace platform::host
