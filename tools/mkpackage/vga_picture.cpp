/*
 * Turns a text screen into palette indices and saves them as a PNG through libpng. RenderScreen
 * expands character and attribute pairs into one byte per pixel, each value 0 to 15. WritePicture
 * checks the picture's size, has Encode pack and write it to a temporary file, and renames that
 * file once it is closed. The pixel values index kVgaPalette, which goes into the PNG, so its
 * order must match the attribute colours.
 */
#include "tools/mkpackage/vga_picture.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mkpackage/files.h"

namespace mkpackage {

const std::array<std::array<uint8_t, 3>, 16> kVgaPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

std::vector<uint8_t> RenderScreen(const uint8_t* video, const VgaFont& font, bool blink) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int cell = 0; cell < 80 * 25; ++cell) {
    const uint8_t character = video[cell * 2], attr = video[cell * 2 + 1];
    const uint8_t foreground = attr & 15;
    // Attribute 0x9E has foreground 14; its background is 1 with blink on and 9 with it off.
    const uint8_t background = blink ? (attr >> 4) & 7 : attr >> 4;
    // The adapter repeats the eighth column into the ninth for the line-drawing characters
    // only, so that their horizontal lines join; every other character has a blank gap.
    const bool lineGraphic = character >= 0xC0 && character <= 0xDF;
    // Cell 81 is the second cell of the second text row, so its top left pixel is at x 9, y 16.
    const int x0 = cell % 80 * kCellWidth, y0 = cell / 80 * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
      const uint8_t bits = font.glyphs[character][y];
      uint8_t* row = pixels.data() + static_cast<size_t>(y0 + y) * kPictureWidth + x0;
      for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) != 0 ? foreground : background;
      row[8] = lineGraphic && (bits & 1) != 0 ? foreground : background;
    }
  }
  return pixels;
}

namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Frees libpng's structures on every return from Encode, including the one after an error jump.
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// The PNG calls: false when libpng reported an error (it jumps back here).
bool Encode(std::FILE* out, const std::vector<uint8_t>& pixels) {
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) return false;
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) return false;
  // Two pixels a byte, the left one in the high half.
  std::vector<png_byte> packed(static_cast<size_t>(kPictureWidth / 2) * kPictureHeight);
  // Indices 14 and 1 become 0xE1. A value above 15 on the right would spill into its left
  // neighbour.
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<png_byte>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  std::vector<png_bytep> rows(kPictureHeight);
  // A packed row is 720 / 2 = 360 bytes; the pointers stay valid because packed is not resized
  // afterwards.
  for (int y = 0; y < kPictureHeight; ++y) rows[y] = &packed[static_cast<size_t>(y) * 360];
  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {kVgaPalette[i][0], kVgaPalette[i][1], kVgaPalette[i][2]};
  // The vectors and writer are built above this point, so a jump back skips no destructor and the
  // return releases them.
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_init_io(writer.png, out);
  png_set_IHDR(writer.png, writer.info, kPictureWidth, kPictureHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(writer.png, writer.info, palette, 16);
  // Large areas of one colour: no filter and the strongest compression keep a screen to a few
  // kilobytes.
  png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(writer.png, 9);
  png_write_info(writer.png, writer.info);
  png_write_image(writer.png, rows.data());
  png_write_end(writer.png, nullptr);
  return true;
}

}  // namespace

void WritePicture(const std::filesystem::path& path, const std::vector<uint8_t>& pixels) {
  // Encode reads 288,000 pixels without checking bounds, so a different size must stop here.
  if (pixels.size() != static_cast<size_t>(kPictureWidth) * kPictureHeight)
    throw Failure(path.string() + ": not a 720x400 picture");
  const std::filesystem::path temporary = path.string() + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr)
    throw Failure(path.string() + ": cannot be written (" + std::strerror(errno) + ")");
  const bool encoded = Encode(out, pixels);
  // Closing flushes buffered data, so a full disk may show up only now.
  const bool closed = std::fclose(out) == 0;
  if (!encoded || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Taken before unlink, which can overwrite the errno left by rename.
    const std::string reason = encoded && closed ? std::strerror(errno) : "write error";
    unlink(temporary.c_str());
    throw Failure(path.string() + ": cannot be written (" + reason + ")");
  }
}

}  // namespace mkpackage
