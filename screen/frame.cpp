// Window frames with their see-through shadow.
#include <algorithm>
#include <string>

#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/video_internal.h"

namespace {

constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC',
               kHorizontal = '\xCD', kVertical = '\xBA';

// space, corner or edge, the fill, corner or edge, space
std::string FrameLine(char first, char fill, char last, int inner) {
  std::string line(static_cast<size_t>(inner) + 4, fill);
  line.front() = ' ';
  line[1] = first;
  line[line.size() - 2] = last;
  line.back() = ' ';
  return line;
}

// The characters of a run of cells of one row; cells off the screen read as spaces.
std::string ReadChars(int row, int col, int count) {
  std::string chars;
  for (int i = 0; i < count; ++i) {
    const uint8_t* cell = CellAt(row, col + i);
    chars += cell != nullptr ? static_cast<char>(*cell) : ' ';
  }
  return chars;
}

// Writes the characters back in the shadow colour, leaving out cells off the screen.
void WriteShadow(int row, int col, const std::string& chars) {
  for (size_t i = 0; i < chars.size(); ++i) {
    uint8_t* cell = CellAt(row, col + static_cast<int>(i));
    if (cell == nullptr) continue;
    cell[0] = static_cast<uint8_t>(chars[i]);
    cell[1] = static_cast<uint8_t>(ShadowAttr & 0xFF);
  }
}

}  // namespace

void DrawFrame(int top, int left, int bottom, int right, int attr) {
  int inner = std::max(right - left - 1, 0);
  // The shadow shows what was on the screen before the frame, so it is taken first.
  std::string side;
  for (int y = top + 1; y <= bottom; ++y) side += ReadChars(y, right + 2, 2);
  std::string below = ReadChars(bottom + 1, left + 1, right - left + 3);

  PrintAt(top, left - 1, FrameLine(kTopLeft, kHorizontal, kTopRight, inner), attr);
  std::string middle = FrameLine(kVertical, ' ', kVertical, inner);
  for (int y = top + 1; y < bottom; ++y) PrintAt(y, left - 1, middle, attr);
  PrintAt(bottom, left - 1, FrameLine(kBottomLeft, kHorizontal, kBottomRight, inner), attr);

  if (ColourMode == 14) return;
  for (int y = top + 1; y <= bottom; ++y)
    WriteShadow(y, right + 2, side.substr(static_cast<size_t>(y - top - 1) * 2, 2));
  WriteShadow(bottom + 1, left + 1, below);
}
