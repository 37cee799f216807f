#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"

namespace {

constexpr uint8_t kBackground = 0x1B, kFrame = 0x4E;

// Text in every cell, so that the shadow has something to keep legible.
void FillBackground() {
  uint8_t* video = platform::VideoMemory();
  for (int i = 0; i < 2000; ++i) {
    video[2 * i] = static_cast<uint8_t>('a' + i % 26);
    video[2 * i + 1] = kBackground;
  }
}

struct Box {
  int top, left, bottom, right;
};

// What the cell must hold after DrawFrame, from the frame's geometry: the border in rows
// top..bottom of columns left..right, a margin column each side, and the shadow one row down
// and two columns right of the box with its margins.
struct Expected {
  uint8_t ch, attr;
};
Expected Cell(const Box& b, int row, int col, uint8_t under, bool shadow) {
  bool inBox = row >= b.top && row <= b.bottom && col >= b.left - 1 && col <= b.right + 1;
  if (inBox) {
    if (col == b.left - 1 || col == b.right + 1) return {' ', kFrame};
    bool edgeRow = row == b.top || row == b.bottom;
    if (col == b.left)
      return {static_cast<uint8_t>(row == b.top ? 201 : row == b.bottom ? 200 : 186), kFrame};
    if (col == b.right)
      return {static_cast<uint8_t>(row == b.top ? 187 : row == b.bottom ? 188 : 186), kFrame};
    return {static_cast<uint8_t>(edgeRow ? 205 : ' '), kFrame};
  }
  bool inShadow =
      row >= b.top + 1 && row <= b.bottom + 1 && col >= b.left + 1 && col <= b.right + 3;
  if (inShadow && shadow) return {under, static_cast<uint8_t>(ShadowAttr)};
  return {under, kBackground};
}

void ExpectFrame(const Box& b, bool shadow) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      uint8_t under = static_cast<uint8_t>('a' + ((row - 1) * 80 + col - 1) % 26);
      Expected e = Cell(b, row, col, under, shadow);
      ASSERT_EQ(headless::CharAt(row, col), e.ch) << "row " << row << " col " << col;
      ASSERT_EQ(headless::AttrAt(row, col), e.attr) << "row " << row << " col " << col;
    }
}

class Frame : public ::testing::TestWithParam<Box> {
 protected:
  void SetUp() override {
    headless::Reset();
    ColourMode = 2;
    ASSERT_TRUE(SetColourScheme("COLOR"));
    FillBackground();
  }
  void TearDown() override { ColourMode = 2; }
};

TEST_P(Frame, BorderMarginsAndShadow) {
  Box b = GetParam();
  DrawFrame(b.top, b.left, b.bottom, b.right, kFrame);
  ExpectFrame(b, true);
}

TEST_P(Frame, ColourModeFourteenDrawsNoShadow) {
  Box b = GetParam();
  ColourMode = 14;
  DrawFrame(b.top, b.left, b.bottom, b.right, kFrame);
  ExpectFrame(b, false);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Frame,
                         ::testing::Values(Box{10, 10, 16, 70},  // an ordinary window
                                           Box{5, 5, 6, 20},     // height 2: no side lines
                                           Box{3, 30, 8, 31},    // nothing between the borders
                                           Box{1, 2, 24, 77}));  // as large as the screen allows

TEST(FrameShadow, CoversTheCellsOfTheGeometryTable) {
  // The ordinary window by its own numbers: columns 9-71 of rows 10-16, shadow in columns 72
  // and 73 of rows 11-16 and in columns 11-73 of row 17.
  headless::Reset();
  ColourMode = 2;
  ASSERT_TRUE(SetColourScheme("MONO"));
  PrintAt(1, 1, std::string(2000, '.'), 0x70);
  DrawFrame(10, 10, 16, 70, 0x70);
  EXPECT_EQ(headless::RowText(10).substr(8, 63), " \xC9" + std::string(59, '\xCD') + "\xBB ");
  EXPECT_EQ(headless::RowText(13).substr(8, 63), " \xBA" + std::string(59, ' ') + "\xBA ");
  EXPECT_EQ(headless::RowText(16).substr(8, 63), " \xC8" + std::string(59, '\xCD') + "\xBC ");
  for (int row = 11; row <= 16; ++row) {
    EXPECT_EQ(headless::AttrAt(row, 72), 0x07) << row;
    EXPECT_EQ(headless::AttrAt(row, 73), 0x07) << row;
    EXPECT_EQ(headless::AttrAt(row, 74), 0x70) << row;
  }
  EXPECT_EQ(headless::AttrAt(10, 72), 0x70);
  EXPECT_EQ(headless::AttrAt(17, 10), 0x70);
  for (int col = 11; col <= 73; ++col) EXPECT_EQ(headless::AttrAt(17, col), 0x07) << col;
  EXPECT_EQ(headless::AttrAt(17, 74), 0x70);
  EXPECT_EQ(headless::RowText(17), std::string(80, '.'));
}

}  // namespace
