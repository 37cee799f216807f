// The terminal output: code page 437 glyphs, the PC colours as SGR, and the screen encoder,
// whose output is played into a terminal emulator (libvterm) and must reproduce the video
// memory cell by cell, with few bytes.
#include "platform/host/term_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/host/term_cp437.h"

#ifdef ZP_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using platform::kColumns;
using platform::kRows;
using platform::kVideoBytes;
using platform::host::RenderMode;
using platform::host::ScreenEncoder;
using platform::host::TermCursor;

std::string Glyph(uint8_t c) {
  std::string out;
  platform::host::AppendCp437Glyph(out, c);
  return out;
}

TEST(Cp437, GlyphsOfFramesSymbolsAndLetters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  // Byte 0x00 is expected as a plain space, the same picture as 0x20, while 0xFF keeps a no-break
  // space of its own.
  const Case cases[] = {
      {0xC9, "╔"},      {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"},
      {0xDA, "┌"},      {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"}, {0xD9, "┘"},
      {0xCC, "╠"},      {0xB9, "╣"}, {0xC5, "┼"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"},
      {0xDB, "█"},      {0xDC, "▄"}, {0xDF, "▀"}, {0xFE, "■"}, {0xF0, "≡"}, {0x01, "☺"},
      {0x03, "♥"},      {0x10, "►"}, {0x18, "↑"}, {0x1B, "←"}, {0x7F, "⌂"}, {0x82, "é"},
      {0x9A, "Ü"},      {0xE1, "ß"}, {0xE3, "π"}, {0xFD, "²"}, {0x41, "A"}, {0x00, " "},
      {0xFF, "\u00a0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Glyph(c.byte), c.utf8) << "byte 0x" << std::hex << int(c.byte);
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBackFromIt) {
  std::set<uint16_t> seen;
  // Starts at 1 because byte 0 shares the space with 0x20 and could neither be unique nor come
  // back as itself.
  for (int c = 1; c < 256; ++c) {
    uint16_t u = platform::host::kCp437ToUnicode[c];
    EXPECT_TRUE(seen.insert(u).second) << "byte 0x" << std::hex << c << " repeats U+" << u;
    EXPECT_EQ(platform::host::Cp437FromUnicode(u), c) << std::hex << c;
    // One column wide and no control character: the cursor must move by exactly one cell.
    EXPECT_GE(u, 0x20) << std::hex << c;
    // DEL and the C1 controls fill 0x7F to 0x9F; the no-break space of byte 0xFF, 0xA0, lies just
    // above them.
    EXPECT_FALSE(u >= 0x7F && u < 0xA0) << std::hex << c;
  }
  EXPECT_EQ(platform::host::Cp437FromUnicode(0x20AC), -1);  // €
}

TEST(TermColours, PcAttributesAsSgr) {
  struct Case {
    uint8_t attr;
    bool blink, mono;
    const char* sgr;
  };
  // The low four bits pick the foreground, bits 4 to 6 the background. 0x1E is foreground 14,
  // bright ANSI 3, so 93, on background 1, ANSI 4, so 44. With blink off, 0x9E has background 9,
  // bright ANSI 4, so 104. The leading 0 resets earlier attributes, so a string means the same
  // whatever was in force before it.
  const Case cases[] = {
      // PC blue (1) is ANSI 4, PC red (4) is ANSI 1; bright colours are 90-97.
      {0x07, true, false, "0;37;40"},
      {0x1E, true, false, "0;93;44"},
      {0x4E, true, false, "0;93;41"},
      {0x7F, true, false, "0;97;47"},
      {0x70, true, false, "0;30;47"},
      {0x1B, true, false, "0;96;44"},
      {0x0C, true, false, "0;91;40"},
      {0x05, true, false, "0;35;40"},
      {0x60, true, false, "0;30;43"},
      {0x08, true, false, "0;90;40"},
      {0x8F, true, false, "0;97;40;5"},
      {0xFF, true, false, "0;97;47;5"},
      // Blink off: bit 7 is a bright background.
      {0x8F, false, false, "0;97;100"},
      {0xF0, false, false, "0;30;107"},
      {0x9E, false, false, "0;93;104"},
      // A monochrome display: inverse, bold, underline, invisible.
      {0x07, true, true, "0"},
      {0x70, true, true, "0;7"},
      {0x0F, true, true, "0;1"},
      {0x01, true, true, "0;4"},
      {0x09, true, true, "0;1;4"},
      {0x00, true, true, "0;8"},
      {0xF0, true, true, "0;5;7"},
      {0xF0, false, true, "0;7"},
      {0x77, true, true, "0"},
  };
  for (const Case& c : cases) {
    RenderMode mode;
    mode.blink = c.blink;
    mode.mono = c.mono;
    EXPECT_EQ(platform::host::SgrParameters(c.attr, mode), c.sgr)
        << "attribute 0x" << std::hex << int(c.attr) << (c.blink ? " blink" : " bright")
        << (c.mono ? " mono" : "");
  }
}

TEST(TermCursorShape, ScanLinesToBlockOrUnderline) {
  struct Case {
    int start, end;
    bool block;
  };
  // The closest pair around the limit is 3-7, five scan lines and a block, against 5-7, three scan
  // lines and an underline.
  const Case cases[] = {{0, 12, true},   {0, 7, true},  {0, 13, true},   {5, 7, false},
                        {11, 13, false}, {6, 7, false}, {11, 12, false}, {3, 7, true}};
  for (const Case& c : cases) {
    TermCursor cursor = platform::host::CursorOfBios(1, 1, true, c.start, c.end);
    EXPECT_EQ(cursor.block, c.block) << c.start << "-" << c.end;
    EXPECT_TRUE(cursor.visible);
  }
  EXPECT_FALSE(platform::host::CursorOfBios(1, 1, true, 0x20, 0).visible)
      << "scan line bit 5 switches the cursor off";
  // The visible argument wins even when the scan lines describe a normal cursor.
  EXPECT_FALSE(platform::host::CursorOfBios(1, 1, false, 6, 7).visible);
}

// ---- Screens --------------------------------------------------------------------------------

struct Screen {
  uint8_t video[kVideoBytes];
  // Fills the whole array, so a Screen never hands uninitialised cells to the encoder.
  Screen(uint8_t ch = ' ', uint8_t attr = 0x07) { Fill(1, 1, kRows, kColumns, ch, attr); }
  // Both corners are included, and a box whose bottom or right lies before its top or left writes
  // nothing.
  void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) Put(r, c, ch, attr);
  }
  void Put(int row, int col, uint8_t ch, uint8_t attr) {
    // Rows and columns count from 1 and must lie on the screen, as the index is used unchecked. A
    // cell is two bytes, character then attribute: with 80 columns, row 2, column 3 gives (80 + 2)
    // * 2 = 164.
    int i = ((row - 1) * kColumns + col - 1) * 2;
    video[i] = ch;
    video[i + 1] = attr;
  }
  void Text(int row, int col, std::string_view text, uint8_t attr) {
    for (char c : text) Put(row, col++, static_cast<uint8_t>(c), attr);
  }
  void Frame(int top, int left, int bottom, int right, uint8_t attr) {
    // Blanks the whole box first, since the edges and corners are then drawn over it.
    Fill(top, left, bottom, right, ' ', attr);
    for (int c = left + 1; c < right; ++c) {
      Put(top, c, 0xCD, attr);
      Put(bottom, c, 0xCD, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
      Put(r, left, 0xBA, attr);
      Put(r, right, 0xBA, attr);
    }
    Put(top, left, 0xC9, attr);
    Put(top, right, 0xBB, attr);
    Put(bottom, left, 0xC8, attr);
    Put(bottom, right, 0xBC, attr);
  }
};

// An installer screen: bars, the body, a framed window with its shadow, a field.
Screen InstallerScreen() {
  Screen s(' ', 0x1B);
  s.Fill(1, 1, 1, 80, ' ', 0x70);
  s.Text(1, 30, "Zamtrove Installation", 0x70);
  s.Fill(25, 1, 25, 80, ' ', 0x70);
  s.Text(25, 2, "Esc = Quit   Enter = Accept", 0x70);
  s.Frame(6, 10, 18, 70, 0x7F);
  // The shadow runs along row 19 and column 71, one past the frame's bottom row 18 and right
  // column 70, so it covers no part of the frame.
  s.Fill(19, 12, 19, 71, ' ', 0x07);
  s.Fill(7, 71, 19, 71, ' ', 0x07);
  s.Text(8, 25, "Welcome to the installation", 0x7E);
  s.Text(12, 14, "Install to:", 0x7F);
  s.Text(14, 14, "C:\\ZAMTROVE                 ", 0x1E);
  return s;
}

// A screen where every cell is a frame character in a colour of its own.
Screen WorstScreen() {
  Screen s;
  // The characters run through 0xB0 to 0xDF, which take three bytes each in UTF-8. Stepping the
  // attribute by 37 modulo 256 makes every cell differ from the one before it, so no colour can be
  // carried along a row.
  for (int i = 0; i < kRows * kColumns; ++i)
    s.Put(i / kColumns + 1, i % kColumns + 1, static_cast<uint8_t>(0xB0 + i % 48),
          static_cast<uint8_t>(i * 37 % 256));
  return s;
}

// Returns just the bytes of this call. What the terminal is believed to show lives in the encoder,
// so successive calls on the same one give incremental updates.
std::string Encode(ScreenEncoder& e, const Screen& s, TermCursor cursor = {1, 1, false, false},
                   RenderMode mode = {}) {
  std::string out;
  e.Encode(s.video, cursor, mode, out);
  return out;
}

TEST(ScreenEncoder, SendsNothingWhenNothingChanged) {
  ScreenEncoder e;
  Screen s = InstallerScreen();
  TermCursor cursor{14, 14, true, false};
  // Brings the encoder up to date; its output is dropped because the next call is the one under
  // test, with the same cells and the same cursor.
  Encode(e, s, cursor);
  EXPECT_EQ(Encode(e, s, cursor), "");
}

TEST(ScreenEncoder, BytesForAFullRepaintAndForOneCell) {
  struct Case {
    const char* name;
    Screen before, after;
    size_t bound;
  };
  Screen one = InstallerScreen();
  one.Put(25, 80, 0xDB, 0xCE);  // far from the cursor, a new colour, a 3-byte glyph
  Screen moved = InstallerScreen();
  moved.Put(14, 20, 'X', 0x1E);  // beside the cursor, in the colour in force
  // Over 2000 cells, 24 * 1024 bytes is about 12 per cell. A full colour string such as
  // ESC[0;37;40m takes 10 bytes and the glyph 3, which makes 26000, so the worst screen fits only
  // if at least some colour changes are sent in a shorter form.
  const std::vector<Case> cases = {
      {"the installer screen over a blank one", Screen(), InstallerScreen(), 12 * 1024},
      {"frame characters, every cell in its own colour", InstallerScreen(), WorstScreen(),
       24 * 1024},
      {"one cell far from the cursor", InstallerScreen(), one, 32},
      {"one cell beside the cursor", InstallerScreen(), moved, 32},
  };
  for (const Case& c : cases) {
    ScreenEncoder e;
    TermCursor cursor{14, 19, true, false};
    // Paints the starting screen so that the size measured below is that of the change alone.
    Encode(e, c.before, cursor);
    std::string bytes = Encode(e, c.after, cursor);
    EXPECT_LT(bytes.size(), c.bound) << c.name;
    // Without this, an encoder that sent nothing would meet every bound.
    EXPECT_FALSE(bytes.empty()) << c.name;
  }
}

#ifdef ZP_HAVE_VTERM

// The ANSI colour index of each PC colour, by name: black, blue, green, cyan, red, magenta,
// brown, light grey, then the bright ones.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Plays the encoder's bytes into libvterm and compares the result with the video memory. The
// expected colours and attributes are worked out here from the attribute byte, not taken from
// SgrParameters, so a mistake there can't hide itself. The callbacks hold this object's address,
// so it must stay where it was built.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer rather than a copy of the table.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = val->number;
      return 1;
    };
    // Registered before the reset and the mode bytes, so that the cursor properties they report
    // reach the fields below.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
    // The modes OpenConsole sets.
    Feed("\x1b[?7l\x1b[?25l");
  }
  // The screen belongs to the terminal and is freed with it.
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Every difference between what the emulator shows and the video memory, as text.
  std::string Differences(const Screen& s, RenderMode mode) {
    std::string out;
    // An empty result means every cell matched; the size limit keeps the report of a badly wrong
    // screen short.
    for (int i = 0; i < kRows * kColumns && out.size() < 2000; ++i) {
      VTermScreenCell cell;
      // libvterm counts cells from 0, while the report counts from 1 like Screen.
      vterm_screen_get_cell(screen_, VTermPos{i / kColumns, i % kColumns}, &cell);
      uint8_t ch = s.video[i * 2], attr = s.video[i * 2 + 1];
      std::string where = "cell " + std::to_string(i / kColumns + 1) + "," +
                          std::to_string(i % kColumns + 1) + ": ";
      if (cell.chars[0] != platform::host::kCp437ToUnicode[ch])
        out +=
            where + "char " + std::to_string(cell.chars[0]) + " for " + std::to_string(ch) + "\n";
      if (mode.mono) {
        int fg = attr & 7, bg = attr >> 4 & 7;
        // With foreground and background both 0 the text is invisible and bold isn't expected, so
        // 0x08 must not come out bold although bit 3 is set.
        bool hidden = fg == 0 && bg == 0;
        if (cell.attrs.reverse != (fg == 0 && bg == 7)) out += where + "inverse\n";
        if (bool(cell.attrs.bold) != ((attr & 8) && !hidden)) out += where + "bold\n";
        if ((cell.attrs.underline != 0) != (fg == 1 && bg == 0)) out += where + "underline\n";
      } else {
        // Bit 7 adds 8 to the background when blinking is off: 0x9E gives 9, ANSI 12. With
        // blinking on it gives 1, ANSI 4, and the blink check below expects the cell to blink.
        int bg = (attr >> 4 & 7) | (!mode.blink && (attr & 0x80) ? 8 : 0);
        if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx != kAnsiOfPc[attr & 15])
          out += where + "foreground\n";
        if (!VTERM_COLOR_IS_INDEXED(&cell.bg) || cell.bg.indexed.idx != kAnsiOfPc[bg])
          out += where + "background\n";
      }
      if (bool(cell.attrs.blink) != (mode.blink && (attr & 0x80))) out += where + "blink\n";
    }
    return out;
  }

  VTermPos Cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  bool cursorVisible = false;
  int cursorShape = 0;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

TEST(ScreenEncoder, AnEmulatorShowsExactlyTheVideoMemory) {
  struct Case {
    const char* name;
    RenderMode mode;
  };
  const Case cases[] = {{"blinking", {true, false}},
                        {"bright backgrounds", {false, false}},
                        {"monochrome", {true, true}}};
  for (const Case& c : cases) {
    Emulator term;
    ScreenEncoder e;
    // The fixed seed restarts for each mode, so all three go through the same edits and a failing
    // step can be reached again.
    std::mt19937 random(7);
    Screen s = InstallerScreen();
    for (int step = 0; step < 60; ++step) {
      // Edits of the kinds screens make: single cells, runs of text, filled boxes.
      int kind = static_cast<int>(random() % 3);
      int row = static_cast<int>(random() % kRows) + 1,
          col = static_cast<int>(random() % kColumns) + 1;
      auto ch = static_cast<uint8_t>(random()), attr = static_cast<uint8_t>(random());
      if (kind == 0) {
        s.Put(row, col, ch, attr);
      } else if (kind == 1) {
        // Stops at the last column, since Put would otherwise carry the run into the next row. The
        // length may be 0, which leaves the cells as they were.
        for (int n = static_cast<int>(random() % 30); n > 0 && col <= kColumns; --n, ++col)
          s.Put(row, col, static_cast<uint8_t>(random()),
                random() % 4 ? attr : static_cast<uint8_t>(random()));
      } else {
        // Cuts the box off at the screen's edges, as Fill doesn't check them.
        int bottom = std::min(kRows, row + static_cast<int>(random() % 8));
        int right = std::min(kColumns, col + static_cast<int>(random() % 40));
        s.Fill(row, col, bottom, right, ch, attr);
      }
      TermCursor cursor{static_cast<int>(random() % kRows) + 1,
                        static_cast<int>(random() % kColumns) + 1, random() % 2 == 0,
                        random() % 2 == 0};
      // The emulator and the encoder both live through all 60 steps, so each update is played over
      // what the earlier ones left behind.
      term.Feed(Encode(e, s, cursor, c.mode));
      // Ends the test at the first mismatch, because a cell the encoder wrongly believes is up to
      // date would go on failing in later steps.
      ASSERT_EQ(term.Differences(s, c.mode), "") << c.name << ", step " << step;
      EXPECT_EQ(term.cursorVisible, cursor.visible) << c.name << ", step " << step;
      // A hidden cursor may be left anywhere, so its place and shape count only while it shows.
      if (cursor.visible) {
        EXPECT_EQ(term.Cursor().row, cursor.row - 1) << c.name << ", step " << step;
        EXPECT_EQ(term.Cursor().col, cursor.col - 1) << c.name << ", step " << step;
        EXPECT_EQ(term.cursorShape,
                  cursor.block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE)
            << c.name << ", step " << step;
      }
    }
  }
}

TEST(ScreenEncoder, SwitchingBlinkRepaintsTheCellsWithBit7) {
  Emulator term;
  ScreenEncoder e;
  Screen s = InstallerScreen();
  s.Text(2, 34, "Please Wait", 0xF0);
  term.Feed(Encode(e, s, {}, {true, false}));
  ASSERT_EQ(term.Differences(s, {true, false}), "");
  // The video memory is unchanged; only the meaning of bit 7 differs. The 0xF0 text turns from
  // blinking on light grey to steady on bright white, so comparing cell bytes alone would miss it.
  term.Feed(Encode(e, s, {}, {false, false}));
  EXPECT_EQ(term.Differences(s, {false, false}), "");
}

TEST(ScreenEncoder, InvalidateRepaintsAScreenSomeoneElseWroteOver) {
  Emulator term;
  ScreenEncoder e;
  Screen s = InstallerScreen();
  term.Feed(Encode(e, s));
  // Changes the colours in force, the cells and the cursor position, none of which the encoder
  // hears about.
  term.Feed("\x1b[0m\x1b[2J\x1b[5;5Hjunk written by a child program");
  // The video memory is the same as before, so without this call the next Encode would find
  // nothing to send and the junk would stay.
  e.Invalidate();
  term.Feed(Encode(e, s));
  EXPECT_EQ(term.Differences(s, {}), "");
}

#else

// Carries the same name as the real test, so a build without libvterm reports it as skipped
// instead of dropping it silently.
TEST(ScreenEncoder, AnEmulatorShowsExactlyTheVideoMemory) {
  GTEST_SKIP() << "libvterm (Debian package libvterm-dev) is not installed";
}

#endif

}  // namespace
