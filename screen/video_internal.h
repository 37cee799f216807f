// Direct access to the cells of the text screen, for the toolkit's own files.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The character byte of the cell at the 1-based (row, col), its attribute following it;
// nullptr for a cell off the 80x25 screen.
inline uint8_t* CellAt(int row, int col) {
  if (row < 1 || row > platform::kRows || col < 1 || col > platform::kColumns) return nullptr;
  return platform::VideoMemory() + ((row - 1) * platform::kColumns + (col - 1)) * 2;
}
