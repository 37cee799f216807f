/*
 * Reads screen pictures back into text, so that tests can compare characters and colours. ReadPng
 * turns a palette PNG into one index a byte; ReadCell matches a character cell of those pixels
 * against the font's glyphs, and ReadText strings cells together. The cell functions expect a
 * picture 720 pixels wide.
 */
#include "tests/tools/screens/picture_reader.h"

#include <png.h>

#include <cstdio>

namespace screens_test {

// A file that cannot be opened or decoded gives a default Decoded.
Decoded ReadPng(const std::filesystem::path& path) {
  Decoded decoded;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> packed;
  std::vector<png_bytep> rows;
  // libpng reports errors by jumping back here. The vectors are declared above so that the jump
  // does not skip their construction or destruction.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return Decoded{};
  }
  png_init_io(png, in);
  png_read_info(png, info);
  decoded.width = static_cast<int>(png_get_image_width(png, info));
  decoded.height = static_cast<int>(png_get_image_height(png, info));
  decoded.bitDepth = png_get_bit_depth(png, info);
  decoded.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int colours = 0;
  if (png_get_PLTE(png, info, &palette, &colours) != 0)
    for (int i = 0; i < colours; ++i)
      decoded.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  // Indexes one a byte, whatever the depth.
  if (decoded.bitDepth < 8) png_set_packing(png);
  // Must follow the packing request, or the row size below would still be that of the packed
  // pixels.
  png_read_update_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  packed.resize(stride * static_cast<size_t>(decoded.height));
  for (int y = 0; y < decoded.height; ++y) rows.push_back(packed.data() + stride * y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  // Other colour types keep their header fields but leave pixels empty.
  if (decoded.colourType == PNG_COLOR_TYPE_PALETTE && stride == static_cast<size_t>(decoded.width))
    decoded.pixels = std::move(packed);
  return decoded;
}

Cell ReadCell(const std::vector<uint8_t>& pixels, const mkpackage::VgaFont& font, int row,
              int col) {
  // Rows and columns count from 1, and cells are 9 by 16 pixels: row 2, column 3 starts at x 18, y
  // 16.
  const int x0 = (col - 1) * 9, y0 = (row - 1) * 16;
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y0 + y) * 720 + x0 + x]; };
  // The colours: the cell's first pixel and the first one that differs from it.
  const int first = at(0, 0);
  int other = first;
  // Only 8 of the 9 columns are compared, as the glyphs are 8 bits wide.
  for (int y = 0; y < 16 && other == first; ++y)
    for (int x = 0; x < 8 && other == first; ++x) other = at(x, y);
  // One colour only: read as a blank in that background (a full block would read the same).
  if (other == first) return {' ', -1, first};
  // The lowest code wins when glyphs look alike.
  for (int character = 0; character < 256; ++character) {
    const auto& glyph = font.glyphs[character];
    // The glyph's top-left pixel tells which of the two colours is the foreground.
    const int fg = (glyph[0] & 0x80) != 0 ? first : other;
    const int bg = (glyph[0] & 0x80) != 0 ? other : first;
    bool match = true;
    for (int y = 0; y < 16 && match; ++y)
      for (int x = 0; x < 8 && match; ++x)
        match = at(x, y) == ((glyph[y] & (0x80 >> x)) != 0 ? fg : bg);
    if (match) return {character, fg, bg};
  }
  return {};
}

// Includes column to; a cell that matches no glyph becomes a question mark.
std::string ReadText(const std::vector<uint8_t>& pixels, const mkpackage::VgaFont& font, int row,
                     int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) {
    const Cell cell = ReadCell(pixels, font, row, col);
    text += cell.character < 0 ? '?' : static_cast<char>(cell.character);
  }
  return text;
}

}  // namespace screens_test
