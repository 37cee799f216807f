/*
 * Drives the field editor with keys queued beforehand on a simulated screen, so a call runs to its
 * end without anyone typing. The field is as wide as the text passed in, and the result comes back
 * in the same string while the global LastKey tells what ended the editing. The tests compare
 * these two, the caller's position, the screen and the unread keys. Because the scheme, LastKey
 * and the key queue outlive a call, they are set up before each test, and loops over several cases
 * reset the simulated machine on every round.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "screen/editor.h"
#include "screen/primitives.h"
#include "screen/state.h"

namespace {

using namespace headless;

// The form LastKey has for a key without a character: a zero byte, then the high byte of the key
// code. For 0x4800 that is a zero byte and 'H'. The brace form keeps the leading zero, which would
// end a C string.
std::string Extended(uint16_t key) {
  return std::string{'\0', static_cast<char>(key >> 8)};
}

const std::string kApps = "C:\\APPS" + std::string(19, ' ');  // the target screen's 26 cells
const std::string kCr = "\r", kEscKey = "\x1B";

// The length of text sets the field's width, so edited must have the same length, padded with
// spaces. The last of keys must be the one that ends the field.
struct Case {
  const char* name;
  std::string text;
  std::vector<uint16_t> keys;
  std::string edited;
  std::string lastKey;
};

// Each row pins one rule of the editor. A character typed first replaces the proposal, while Right
// before it keeps it. A character put into the last cell ends the field as if Enter had been
// pressed, but leading spaces stay. Left and Home end it only from the first cell.
std::vector<Case> Cases() {
  // In the third row Ins switches to insert mode, Right moves to the colon, and D pushes the rest
  // along: 8 characters are then followed by 18 spaces instead of 19, as the last cell falls off.
  // In overwrite mode the same D replaces the colon.
  return {
      {"first typed character clears the field",
       kApps,
       {Ascii('D'), Ascii('E'), kEnter},
       "DE" + std::string(24, ' '),
       kCr},
      {"right arrow keeps the proposal: overwrite",
       kApps,
       {kRight, Ascii('D'), kEnter},
       "CD\\APPS" + std::string(19, ' '),
       kCr},
      {"right arrow keeps the proposal: insert",
       kApps,
       {kIns, kRight, Ascii('D'), kEnter},
       "CD:\\APPS" + std::string(18, ' '),
       kCr},
      {"typing into the last cell ends untrimmed", "  c", {kRight, kRight, Ascii('x')}, "  x", kCr},
      {"insert into the last cell replaces it",
       "abcd",
       {kRight, kRight, kRight, kIns, Ascii('x')},
       "abcx",
       kCr},
      {"insert in the middle pushes the last character out",
       "abcd",
       {kRight, kIns, Ascii('x'), kEnter},
       "axbc",
       kCr},
      {"insert at the start", "abcd", {Ascii('x'), kHome, kIns, Ascii('y'), kEnter}, "yx  ", kCr},
      {"home on the first cell ends", kApps, {kHome}, kApps, Extended(kHome)},
      {"left on the first cell ends", kApps, {kLeft}, kApps, Extended(kLeft)},
      {"left and home move back first",
       "abc",
       {kRight, kRight, kLeft, kHome, kLeft},
       "abc",
       Extended(kLeft)},
      {"end on a full field ends untrimmed", "  abc", {kEnd}, "  abc", kCr},
      {"end twice ends with end", "ab  ", {kEnd, kEnd}, "ab  ", Extended(kEnd)},
      {"after end the next character still clears",
       "ab  ",
       {kEnd, Ascii('x'), kEnter},
       "x   ",
       kCr},
      {"leading spaces come back left-aligned", "  ab  ", {kEnter}, "ab    ", kCr},
      {"escape trims too", "  ab", {kEsc}, "ab  ", kEscKey},
      {"backspace on the first cell does nothing",
       "abc",
       {kBackspace, Ascii('x'), kEnter},
       "x  ",
       kCr},
      {"backspace in overwrite leaves a space",
       "abcd",
       {kRight, kRight, kBackspace, kEnter},
       "a cd",
       kCr},
      {"backspace in insert removes the cell",
       "abcd",
       {kRight, kRight, kIns, kBackspace, kEnter},
       "acd ",
       kCr},
      {"delete on the first cell", "abc", {kDel, kEnter}, "bc ", kCr},
      {"delete in the middle", "abcd", {kRight, kDel, kDel, kEnter}, "ad  ", kCr},
      {"right stops at the last cell", "ab", {kRight, kRight, kRight, Ascii('x')}, "ax", kCr},
      {"any byte from 32 up is typed",
       "abc",
       {0x3920, 0x00FF, 0x007F},
       std::string(" \xFF\x7F"),
       kCr},
      {"tab ends", "abc", {kTab}, "abc", "\t"},
      {"control characters end", "abc", {0x1E01}, "abc", "\x01"},
      {"up ends", "abc", {kUp}, "abc", Extended(kUp)},
      {"page down ends", "abc", {kPgDn}, "abc", Extended(kPgDn)},
      {"function keys end", "abc", {kF10}, "abc", Extended(kF10)},
  };
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    SchemeName = "COLOR";
    // Emptied so that a key recorded by an earlier test cannot satisfy an expectation.
    LastKey.clear();
  }
  void Push(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) PushKey(key);
  }
};

TEST_F(Editor, KeyTable) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Keys left over from a failed case would otherwise be read by the next one.
    Reset();
    Push(c.keys);
    std::string text = c.text;
    int row = 7, col = 20;
    EditField(row, col, 0x1E, text, "", "");
    EXPECT_EQ(text, c.edited);
    EXPECT_EQ(LastKey, c.lastKey);
    // The cursor moves during editing, but the caller's variables still name the field's first
    // cell.
    EXPECT_EQ(col, 20);
    EXPECT_EQ(row, 7);
    // A key left here would mean that the field ended too early.
    EXPECT_EQ(KeysLeft(), 0u);
    // The field on the screen is the returned one, in the field's colours.
    EXPECT_EQ(RowText(7).substr(19, text.size()), text);
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(AttrAt(7, 20 + static_cast<int>(i)), 0x1E);
    EXPECT_FALSE(CursorState().visible);
  }
}

TEST_F(Editor, FirstKeyIsHandledBeforeAnythingIsDrawn) {
  PushKey(kEnter);
  std::string text = kApps;
  int row = 3, col = 10;
  // The fifth argument acts as a key pressed before the queued Enter. As the first character
  // typed, it clears the proposal.
  EditField(row, col, 0x1E, text, "D", "");
  EXPECT_EQ(text, "D" + std::string(25, ' '));
  // The proposal was never on the screen: the first snapshot already shows the typed letter.
  ASSERT_FALSE(Snapshots().empty());
  // A snapshot row takes 81 characters, 80 cells and a line break, so row 3, column 10 starts at 2
  // * 81 + 9 = 171.
  EXPECT_EQ(Snapshots().front().text.substr(2 * 81 + 9, 26), "D" + std::string(25, ' '));

  Reset();
  text = kApps;
  // No key is queued here: Left on the first cell, passed in as a string, ends the field by
  // itself.
  EditField(row, col, 0x1E, text, Extended(kLeft), "");
  EXPECT_EQ(LastKey, Extended(kLeft));
  EXPECT_EQ(text, kApps);
}

TEST_F(Editor, ConcealedFieldIsEditedButNeverDrawn) {
  PrintAt(7, 1, std::string(80, '.'), 0x07);
  // The first letter clears "secret", Backspace blanks the 'e', and 'x' takes its cell, which
  // leaves "sx".
  Push({Ascii('s'), Ascii('e'), kBackspace, Ascii('x'), kEnter});
  std::string text = "secret  ";
  int row = 7, col = 20;
  EditField(row, col, 0x1E, text, "", "C");
  EXPECT_EQ(text, "sx      ");
  EXPECT_EQ(RowText(7), std::string(80, '.'));
  // The final row alone would not show text that was drawn during editing and then removed.
  for (const Snapshot& shot : Snapshots()) EXPECT_EQ(shot.text.find("sx"), std::string::npos);
}

// A field of no width reports Enter at once, and the waiting Esc stays queued for the next reader.
TEST_F(Editor, EmptyFieldReturnsWithoutReadingAKey) {
  PushKey(kEsc);
  std::string text;
  int row = 7, col = 20;
  EditField(row, col, 0x1E, text, "", "");
  EXPECT_EQ(LastKey, kCr);
  EXPECT_EQ(text, "");
  EXPECT_EQ(col, 20);
  EXPECT_EQ(KeysLeft(), 1u);
  EXPECT_FALSE(CursorState().visible);
}

// Overwrite mode has a low cursor whose lines depend on the scheme, and insert mode a tall one
// that is the same for both. A second Ins switches back to overwrite.
TEST_F(Editor, CursorShapeFollowsModeAndDisplay) {
  struct ShapeCase {
    const char* scheme;
    std::vector<uint16_t> keys;
    int start, end;
  } cases[] = {
      {"COLOR", {kEsc}, 5, 7},
      {"MONO", {kEsc}, 11, 13},
      {"COLOR", {kIns, kEsc}, 0, 12},
      {"MONO", {kIns, kEsc}, 0, 12},
      {"MONO", {kIns, kIns, kEsc}, 11, 13},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scheme << " " << c.keys.size());
    Reset();
    SchemeName = c.scheme;
    Push(c.keys);
    std::string text = "abc";
    int row = 7, col = 20;
    EditField(row, col, 0x1E, text, "", "");
    // Returning hides the cursor but leaves its shape, so the shape of the last wait can still be
    // read.
    Cursor cursor = CursorState();
    EXPECT_EQ(cursor.startLine, c.start);
    EXPECT_EQ(cursor.endLine, c.end);
    EXPECT_FALSE(cursor.visible);
  }
}

TEST_F(Editor, CursorStandsOnTheEditedCell) {
  // The cursor of the last wait is left where the key was read: after two Right presses it
  // stood on the third cell.
  Push({kRight, kRight, kEsc});
  std::string text = "abcdef";
  int row = 9, col = 30;
  EditField(row, col, 0x1E, text, "", "");
  EXPECT_EQ(CursorState().row, 9);
  EXPECT_EQ(CursorState().col, 32);
}

}  // namespace
