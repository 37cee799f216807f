// Text output straight into video memory, and the saving and restoring of screen rectangles.
#include <algorithm>
#include <cstring>

#include "screen/primitives.h"
#include "screen/video_internal.h"

using platform::kColumns;
using platform::kRows;

void PrintAt(int row, int col, std::string_view text, int attr) {
  // Callers use row 0 and column 0 for the last row and column; anything off the screen
  // lands there too.
  if (row < 1 || row > kRows) row = kRows;
  if (col < 1 || col > kColumns) col = kColumns;
  if (text.empty()) return;
  uint8_t* cell = CellAt(row, col);
  // A text runs on into the following rows, but never past the last cell of the screen.
  size_t room = static_cast<size_t>((kRows - row) * kColumns + (kColumns - col) + 1);
  size_t count = std::min(text.size(), room);
  for (size_t i = 0; i < count; ++i, cell += 2) {
    cell[0] = static_cast<uint8_t>(text[i]);
    if (attr >= 0) cell[1] = static_cast<uint8_t>(attr & 0xFF);
  }
}

void SaveRegion(int top, int left, int bottom, int right, std::string& buffer) {
  if (top < 1 || bottom > kRows || left < 1 || right > kColumns) return;
  // Reversed corners would make a negative size; there is nothing sensible to save.
  if (bottom < top || right < left) return;
  int width = right - left + 1, height = bottom - top + 1;
  size_t rowBytes = static_cast<size_t>(width) * 2;
  buffer.assign(rowBytes * static_cast<size_t>(height) + 4, ' ');
  buffer[0] = static_cast<char>(width - 1);
  buffer[1] = static_cast<char>(height - 1);
  for (int y = 0; y < height; ++y)
    std::memcpy(&buffer[2 + rowBytes * static_cast<size_t>(y)], CellAt(top + y, left), rowBytes);
}

void RestoreRegion(int row, int col, const std::string& buffer) {
  if (row < 1 || row > kRows || col < 1 || col > kColumns || buffer.size() < 2) return;
  int width = static_cast<uint8_t>(buffer[0]) + 1, height = static_cast<uint8_t>(buffer[1]) + 1;
  size_t rowBytes = static_cast<size_t>(width) * 2;
  // A buffer shorter than its header claims is not one that SaveRegion filled.
  if (buffer.size() < 2 + rowBytes * static_cast<size_t>(height)) return;
  // A block put back nearer the bottom or right edge than it was taken loses what falls off
  // the screen instead of running on into the next row or past the video memory.
  size_t shown = static_cast<size_t>(std::min(width, kColumns - col + 1)) * 2;
  for (int y = 0; y < height && row + y <= kRows; ++y)
    std::memcpy(CellAt(row + y, col), &buffer[2 + rowBytes * static_cast<size_t>(y)], shown);
}
