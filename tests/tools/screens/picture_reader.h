// Reading the pictures back: a PNG file decoded to palette indexes, and the text of a cell
// recognised with the font, the way a person reads the screen off the picture.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkpackage/vga_font.h"

namespace screens_test {

struct Decoded {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> pixels;  // one palette index per pixel, row by row
};
// Empty pixels when the file is no PNG libpng can read.
Decoded ReadPng(const std::filesystem::path& path);

struct Cell {
  int character = -1;  // the lowest code whose glyph matches; -1 when no glyph does
  int foreground = -1, background = -1;
};
// The 9x16 cell at (row, col), 1-based, of a 720x400 picture.
Cell ReadCell(const std::vector<uint8_t>& pixels, const mkpackage::VgaFont& font, int row, int col);
// The characters of columns from..to of a row; '?' where no glyph matches.
std::string ReadText(const std::vector<uint8_t>& pixels, const mkpackage::VgaFont& font, int row,
                     int from = 1, int to = 80);

}  // namespace screens_test
