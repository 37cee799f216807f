// The terminal as a display of PC video memory: what to send so that the terminal shows a
// screen of character and attribute bytes and the cursor. A pure function of the new screen and
// of what was sent before (kept here as a shadow), so its output is measured and checked in
// tests without a terminal.
//
// The terminal is expected in the modes that OpenConsole sets: autowrap off (a character in the
// last column leaves the cursor there, never scrolls the screen), output post-processing off (a
// line feed only moves down).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::host {

struct TermCursor {
  int row = 1, col = 1;  // 1-based; off the screen counts as hidden
  bool visible = true;
  bool block = false;  // a block (insert mode), else an underline
};

struct RenderMode {
  bool blink = true;  // attribute bit 7 blinks; otherwise it brightens the background
  bool mono = false;  // attributes as a monochrome adapter shows them, with no colour
  bool operator==(const RenderMode&) const = default;
};

// The cursor as the BIOS describes it: a start scan line in the top half of the cell (insert
// mode's 0-12) is a block, a bar in the lower half (overwrite mode's 5-7 on colour, 11-13 on
// monochrome) an underline; start line bit 5 switches the cursor off.
TermCursor CursorOfBios(int row, int col, bool visible, int startLine, int endLine);

// The SGR parameters that select an attribute from the terminal's default state, such as
// "0;93;44" for yellow on blue.
std::string SgrParameters(uint8_t attr, RenderMode mode);

class ScreenEncoder {
 public:
  ScreenEncoder() { Invalidate(); }
  // Forgets what the terminal shows (it was just opened or resized, or a child wrote on it):
  // the next Encode repaints every cell and sets the colours and cursor again.
  void Invalidate();
  // Appends to out the bytes that bring the terminal to this screen and cursor: the cells that
  // changed since the last call, colours only where they change, cursor moves only where the
  // changed cells are not adjacent.
  void Encode(const uint8_t* video, const TermCursor& cursor, RenderMode mode, std::string& out);

 private:
  void MoveTo(int row, int col, std::string& out);
  void SelectAttr(uint8_t attr, std::string& out);

  std::array<uint16_t, kRows * kColumns> shown_{};  // character | attribute << 8
  std::array<bool, kRows * kColumns> stale_{};
  RenderMode mode_;
  bool attrKnown_ = false;
  uint8_t attr_ = 0;
  int row_ = 0, col_ = 0;  // where the terminal's cursor stands; 0 = unknown
  int cursorShown_ = -1;   // visibility last sent; -1 = unknown
  int shapeSent_ = -1;     // DECSCUSR style last sent; -1 = unknown
};

}  // namespace platform::host
