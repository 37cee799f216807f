/*
 * Checks text output and the saving and restoring of screen blocks against the video memory, which
 * holds a character byte and an attribute byte for each of 80 by 25 cells. Rows and columns count
 * from 1 in the calls and from 0 in the memory offsets. A saved block carries its own size, so
 * restoring needs only a corner and the buffer. Many tests fill the screen first and compare all
 * of it afterwards, so that a stray write shows as well as a missing one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/primitives.h"

namespace {

// Every cell different, so that a cell written in the wrong place shows.
void FillPattern() {
  uint8_t* video = platform::VideoMemory();
  for (int i = 0; i < 2000; ++i) {
    video[2 * i] = static_cast<uint8_t>('!' + i % 90);
    // The periods 90 and 251 share no factor, so a pair of character and attribute would repeat
    // only after 22590 cells.
    video[2 * i + 1] = static_cast<uint8_t>(i % 251);
  }
}

std::string VideoCopy() {
  // The length is given because the attributes include zero bytes, which would end a C string.
  return std::string(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes);
}

class Video : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

// A value outside the range goes to the last row or column, even when it is too small: row 0
// becomes 25 and column -1 becomes 80.
TEST_F(Video, PrintAtClampsRowAndColumnToTheLast) {
  struct Case {
    int row, col, atRow, atCol;
  } cases[] = {
      {0, 1, 25, 1},    {3, 81, 3, 80},   {26, 5, 25, 5}, {1, 0, 1, 80},
      {-4, -1, 25, 80}, {25, 80, 25, 80}, {1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    headless::Reset();
    std::string before = headless::ScreenText();
    PrintAt(c.row, c.col, "x", 0x4E);
    EXPECT_EQ(headless::CharAt(c.atRow, c.atCol), 'x');
    EXPECT_EQ(headless::AttrAt(c.atRow, c.atCol), 0x4E);
    std::string after = headless::ScreenText();
    // Blanking the one expected cell must give the old screen back. Each row takes 81 characters
    // with its line break, so row 3, column 80 is at 2 * 81 + 79 = 241.
    after[(c.atRow - 1) * 81 + c.atCol - 1] = ' ';
    EXPECT_EQ(after, before) << "a cell other than the clamped one changed";
  }
}

TEST_F(Video, PrintAtWrapsIntoTheNextRow) {
  PrintAt(5, 79, "abcd", 0x1B);
  EXPECT_EQ(headless::RowText(5).substr(78), "ab");
  EXPECT_EQ(headless::RowText(6).substr(0, 3), "cd ");
  EXPECT_EQ(headless::AttrAt(6, 2), 0x1B);
  // The cell after the text keeps the attribute it had.
  EXPECT_EQ(headless::AttrAt(6, 3), 0x07);
}

TEST_F(Video, PrintAtStopsAtTheLastCell) {
  FillPattern();
  std::string before = VideoCopy();
  PrintAt(25, 79, "abcdef", 0x70);
  std::string after = VideoCopy();
  EXPECT_EQ(headless::CharAt(25, 79), 'a');
  EXPECT_EQ(headless::CharAt(25, 80), 'b');
  // Offsets 3996 to 3999 are the last two cells, the only ones allowed to change: (24 * 80 + 78) *
  // 2 = 3996.
  after[3996] = before[3996];
  after[3997] = before[3997];
  after[3998] = before[3998];
  after[3999] = before[3999];
  EXPECT_EQ(after, before) << "the text ran on past the end of the screen";
  // More than a screen's worth from the top left fills it exactly.
  PrintAt(1, 1, std::string(2100, 'z'), 0x07);
  std::string full;
  for (int row = 1; row <= 25; ++row) full += std::string(80, 'z') + (row < 25 ? "\n" : "");
  EXPECT_EQ(headless::ScreenText(), full);
}

TEST_F(Video, NegativeAttributeKeepsTheColours) {
  PrintAt(10, 20, "coloured", 0x4E);
  PrintAt(10, 22, "XYZ", -1);
  EXPECT_EQ(headless::RowText(10).substr(19, 8), "coXYZred");
  for (int col = 20; col < 28; ++col) EXPECT_EQ(headless::AttrAt(10, col), 0x4E) << col;
  // Only the low byte of the attribute goes to the cell.
  PrintAt(11, 1, "q", 0x1F0);
  EXPECT_EQ(headless::AttrAt(11, 1), 0xF0);
}

TEST_F(Video, EmptyTextWritesNothing) {
  FillPattern();
  std::string before = VideoCopy();
  // Row 0 and column 0 would clamp to the last cell, so a write there would show.
  PrintAt(0, 0, "", 0x70);
  PrintAt(3, 3, "", 0x70);
  EXPECT_EQ(VideoCopy(), before);
}

TEST_F(Video, SaveRegionOfTheWholeScreen) {
  FillPattern();
  std::string buffer;
  // The buffer holds the width less one, the height less one, the cells, and two spaces at the
  // end: 2 + 4000 + 2 bytes.
  SaveRegion(1, 1, 25, 80, buffer);
  ASSERT_EQ(buffer.size(), 4004u);
  EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 79);
  EXPECT_EQ(static_cast<uint8_t>(buffer[1]), 24);
  EXPECT_EQ(buffer.substr(2, 4000), VideoCopy());
  EXPECT_EQ(buffer.substr(4002), "  ");
}

TEST_F(Video, SaveRegionCellsRowByRow) {
  FillPattern();
  std::string buffer;
  SaveRegion(2, 33, 3, 52, buffer);
  ASSERT_EQ(buffer.size(), 2u * 20 * 2 + 4);
  EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 19);
  EXPECT_EQ(static_cast<uint8_t>(buffer[1]), 1);
  const uint8_t* video = platform::VideoMemory();
  // The block's rows follow one another without gaps. Its first cell comes from row 2, column 33,
  // at video offset (80 + 32) * 2 = 224.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 20; ++col)
      for (int b = 0; b < 2; ++b)
        EXPECT_EQ(static_cast<uint8_t>(buffer[2 + (row * 20 + col) * 2 + b]),
                  video[((1 + row) * 80 + 32 + col) * 2 + b]);
}

// Unlike PrintAt, SaveRegion does not clamp: a corner off the screen or a pair in the wrong order
// makes it do nothing.
TEST_F(Video, SaveRegionOffTheScreenLeavesTheBuffer) {
  struct Case {
    int top, left, bottom, right;
  } cases[] = {{0, 1, 5, 5},  {1, 0, 5, 5}, {1, 1, 26, 5},
               {1, 1, 5, 81}, {5, 1, 4, 5}, {1, 5, 5, 4}};
  for (const Case& c : cases) {
    std::string buffer = "untouched";
    SaveRegion(c.top, c.left, c.bottom, c.right, buffer);
    EXPECT_EQ(buffer, "untouched") << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  }
}

TEST_F(Video, RestoreRegionPutsTheCellsBack) {
  FillPattern();
  std::string original = VideoCopy(), buffer;
  SaveRegion(4, 10, 12, 60, buffer);
  PrintAt(1, 1, std::string(2000, '#'), 0x12);
  RestoreRegion(4, 10, buffer);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      // Both corners belong to the block, so row 12 and column 60 are restored too.
      bool inside = row >= 4 && row <= 12 && col >= 10 && col <= 60;
      size_t at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
      ASSERT_EQ(headless::CharAt(row, col), inside ? static_cast<uint8_t>(original[at]) : '#')
          << row << "," << col;
      ASSERT_EQ(headless::AttrAt(row, col), inside ? static_cast<uint8_t>(original[at + 1]) : 0x12)
          << row << "," << col;
    }
}

TEST_F(Video, RestoreRegionMovesABlock) {
  // The viewer's sideways scroll: columns 2-80 put back from column 1.
  for (int col = 1; col <= 80; ++col)
    PrintAt(3, col, std::string(1, static_cast<char>('0' + col % 10)), col);
  std::string buffer;
  SaveRegion(3, 2, 3, 80, buffer);
  // The 79 saved columns land one to the left. Nothing is written to column 80, which keeps its
  // '0'.
  RestoreRegion(3, 1, buffer);
  for (int col = 1; col <= 79; ++col) {
    EXPECT_EQ(headless::CharAt(3, col), '0' + (col + 1) % 10) << col;
    EXPECT_EQ(headless::AttrAt(3, col), col + 1) << col;
  }
  EXPECT_EQ(headless::CharAt(3, 80), '0');
}

TEST_F(Video, RestoreRegionNearTheEdgeDropsWhatFallsOff) {
  FillPattern();
  std::string buffer;
  SaveRegion(1, 1, 10, 10, buffer);
  PrintAt(1, 1, std::string(2000, '.'), 0x07);
  std::string before = VideoCopy();
  RestoreRegion(20, 75, buffer);
  // Rows 20-25, columns 75-80 take the block's top-left 6x6 cells; nothing else changes.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      bool inside = row >= 20 && col >= 75;
      // The block is still read 10 cells to a row though only 6 fit. Row 21, column 75 therefore
      // takes the cell at 2 + 10 * 2 = 22, not the one after the sixth.
      char expected = inside ? buffer[2 + ((row - 20) * 10 + col - 75) * 2] : '.';
      ASSERT_EQ(static_cast<char>(headless::CharAt(row, col)), expected) << row << "," << col;
    }
}

TEST_F(Video, RestoreRegionIgnoresBadCornersAndBuffers) {
  FillPattern();
  std::string buffer;
  // This buffer is valid, so the first three calls below can be refused only for their corners.
  SaveRegion(1, 1, 2, 2, buffer);
  PrintAt(1, 1, std::string(2000, '.'), 0x07);
  std::string before = VideoCopy();
  RestoreRegion(0, 1, buffer);
  RestoreRegion(1, 81, buffer);
  RestoreRegion(26, 1, buffer);
  RestoreRegion(1, 1, std::string("\x4F\x18 too short", 11));  // claims 80x25
  RestoreRegion(1, 1, std::string());
  EXPECT_EQ(VideoCopy(), before);
}

}  // namespace
