#include "platform/host/term_encoder.h"

#include "platform/host/term_cp437.h"

namespace platform::host {
namespace {

// The PC numbers its colours blue = 1, green = 2, red = 4; ANSI numbers them red = 1,
// green = 2, blue = 4.
int Ansi(int pc) {
  return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2;
}

struct Look {
  int fg = 0, bg = 0;  // SGR colour codes (30-37, 90-97 / 40-47, 100-107)
  bool blink = false;
};

Look ColourLook(uint8_t attr, RenderMode mode) {
  Look look;
  int fg = attr & 15;
  look.fg = (fg & 8 ? 90 : 30) + Ansi(fg & 7);
  int bg = attr >> 4 & 7;
  bool brightBackground = !mode.blink && (attr & 0x80);
  look.bg = (brightBackground ? 100 : 40) + Ansi(bg);
  look.blink = mode.blink && (attr & 0x80);
  return look;
}

void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

// A monochrome adapter knows a few looks only: black on grey is inverse, blue on black is
// underlined, black on black is invisible; the intensity bit is bold; everything else is the
// normal look.
void AppendMonoParameters(std::string& out, uint8_t attr, RenderMode mode) {
  int fg = attr & 7, bg = attr >> 4 & 7;
  bool hidden = fg == 0 && bg == 0;
  out += '0';
  if ((attr & 8) && !hidden) out += ";1";
  if (fg == 1 && bg == 0) out += ";4";
  if (mode.blink && (attr & 0x80)) out += ";5";
  if (fg == 0 && bg == 7) out += ";7";
  if (hidden) out += ";8";
}

void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n > 1) AppendNumber(out, n);
  out += final;
}

// The shortest way from column `from` to column `to` on the cursor's row.
void AppendColumnMove(std::string& out, int from, int to) {
  if (to > from) {
    AppendCsi(out, to - from, 'C');
  } else if (to < from) {
    // Back over the cell just typed is one backspace (which only moves the cursor); further
    // back, from the start of the row.
    std::string fromStart = "\r";
    if (to > 1) AppendCsi(fromStart, to - 1, 'C');
    if (static_cast<size_t>(from - to) < fromStart.size())
      out.append(static_cast<size_t>(from - to), '\b');
    else
      out += fromStart;
  }
}

}  // namespace

TermCursor CursorOfBios(int row, int col, bool visible, int startLine, int endLine) {
  TermCursor cursor;
  cursor.row = row;
  cursor.col = col;
  cursor.visible = visible && !(startLine & 0x20);
  cursor.block = startLine <= endLine / 2;
  return cursor;
}

std::string SgrParameters(uint8_t attr, RenderMode mode) {
  std::string out;
  if (mode.mono) {
    AppendMonoParameters(out, attr, mode);
    return out;
  }
  Look look = ColourLook(attr, mode);
  out += "0;";
  AppendNumber(out, look.fg);
  out += ';';
  AppendNumber(out, look.bg);
  if (look.blink) out += ";5";
  return out;
}

void ScreenEncoder::Invalidate() {
  stale_.fill(true);
  attrKnown_ = false;
  row_ = col_ = 0;
  cursorShown_ = -1;
  shapeSent_ = -1;
}

void ScreenEncoder::SelectAttr(uint8_t attr, std::string& out) {
  if (attrKnown_ && attr == attr_) return;
  out += "\x1b[";
  if (!attrKnown_ || mode_.mono) {
    out += SgrParameters(attr, mode_);
  } else {
    // Only what differs from the colours in force.
    Look was = ColourLook(attr_, mode_), now = ColourLook(attr, mode_);
    bool first = true;
    auto add = [&](int code) {
      if (!first) out += ';';
      AppendNumber(out, code);
      first = false;
    };
    if (now.fg != was.fg) add(now.fg);
    if (now.bg != was.bg) add(now.bg);
    if (now.blink != was.blink) add(now.blink ? 5 : 25);
    if (first) {
      out.resize(out.size() - 2);  // the same look under another attribute byte
      attr_ = attr;
      return;
    }
  }
  out += 'm';
  attrKnown_ = true;
  attr_ = attr;
}

void ScreenEncoder::MoveTo(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  std::string absolute = "\x1b[";
  if (row > 1) AppendNumber(absolute, row);
  if (col > 1) {
    absolute += ';';
    AppendNumber(absolute, col);
  }
  absolute += 'H';
  std::string relative;
  if (row_ > 0 && row == row_) {
    AppendColumnMove(relative, col_, col);
  } else if (row_ > 0 && row == row_ + 1) {
    // A line feed only moves down: output post-processing is off.
    relative += '\n';
    AppendColumnMove(relative, col_, col);
  }
  out += !relative.empty() && relative.size() < absolute.size() ? relative : absolute;
  row_ = row;
  col_ = col;
}

void ScreenEncoder::Encode(const uint8_t* video, const TermCursor& cursor, RenderMode mode,
                           std::string& out) {
  if (!(mode == mode_)) {
    // Every cell may look different now.
    stale_.fill(true);
    attrKnown_ = false;
    mode_ = mode;
  }
  for (int i = 0; i < kRows * kColumns; ++i) {
    uint8_t ch = video[i * 2], attr = video[i * 2 + 1];
    uint16_t cell = static_cast<uint16_t>(ch | attr << 8);
    if (!stale_[i] && shown_[i] == cell) continue;
    int row = i / kColumns + 1, col = i % kColumns + 1;
    MoveTo(row, col, out);
    SelectAttr(attr, out);
    AppendCp437Glyph(out, ch);
    shown_[i] = cell;
    stale_[i] = false;
    // With autowrap off the cursor stops in the last column.
    if (col < kColumns) col_ = col + 1;
  }

  bool onScreen =
      cursor.row >= 1 && cursor.row <= kRows && cursor.col >= 1 && cursor.col <= kColumns;
  bool visible = cursor.visible && onScreen;
  if (visible) {
    // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinks.
    int shape = cursor.block ? 1 : 3;
    if (shape != shapeSent_) {
      out += "\x1b[";
      AppendNumber(out, shape);
      out += " q";
      shapeSent_ = shape;
    }
    MoveTo(cursor.row, cursor.col, out);
  }
  if (cursorShown_ < 0 || visible != (cursorShown_ == 1)) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = visible ? 1 : 0;
  }
}

}  // namespace platform::host
