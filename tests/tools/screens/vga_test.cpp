// The VGA font read from PSF files, a text screen drawn as the adapter draws it, and the PNG
// files the pictures are written to.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/mkpackage/helpers.h"
#include "tests/tools/screens/picture_reader.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/vga_font.h"
#include "tools/mkpackage/vga_picture.h"

namespace {

namespace fs = std::filesystem;
using mkpackage::VgaFont;
using mkpackage_test::TempDir;
using mkpackage_test::WriteFile;

// Glyph rows that differ from glyph to glyph and from row to row, with the rightmost column
// set on some rows and clear on others.
uint8_t FixtureRow(int glyph, int row) {
  // The sum is cut to eight bits. Because 7 and 31 are odd, the 256 glyphs differ from each other
  // in any given row, and the 16 rows differ within a glyph. The lowest bit, the rightmost column,
  // is set when glyph + row is even, so in 8 of the 16 rows. Example: glyph 0x41, row 0 gives 65 *
  // 7 + 1 = 456, stored as 0xC8.
  return static_cast<uint8_t>(glyph * 7 + row * 31 + 1);
}

// One byte per row, with the rows of a glyph together and no gaps. For glyphs wider than 8 pixels
// the caller passes the bytes per glyph as the height.
std::string FixtureGlyphs(int count, int height = 16) {
  std::string bytes;
  for (int glyph = 0; glyph < count; ++glyph)
    for (int row = 0; row < height; ++row) bytes += static_cast<char>(FixtureRow(glyph, row));
  return bytes;
}

std::string Le32(uint32_t value) {
  std::string bytes;
  // Lowest byte first, whatever the byte order of the host: 0x864AB572 becomes 72 B5 4A 86. The
  // shift binds tighter than the &, so each turn picks one byte.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::string Psf1(uint8_t mode, uint8_t height, int count) {
  // A PSF1 header is four bytes: two of signature, the mode and the glyph height. It has no field
  // for the width, which is 8 in this format. With 256 glyphs of 16 rows the file is 4 + 4096
  // bytes long.
  return std::string("\x36\x04", 2) + static_cast<char>(mode) + static_cast<char>(height) +
         FixtureGlyphs(count, height);
}

std::string Psf2(uint32_t width, uint32_t height, uint32_t count, uint32_t headerSize = 32) {
  // Each row is rounded up to whole bytes: a width of 9 takes 2 bytes, so 16 rows take 32 bytes
  // per glyph.
  const uint32_t bytesPerGlyph = (width + 7) / 8 * height;
  std::string bytes = Le32(0x864AB572) + Le32(0) + Le32(headerSize) + Le32(0) + Le32(count) +
                      Le32(bytesPerGlyph) + Le32(height) + Le32(width);
  // Fills a header longer than its eight fields, so that a reader which assumes 32 bytes would
  // take the zeros for glyphs. headerSize must be at least 32, as the unsigned subtraction would
  // wrap below that.
  bytes += std::string(headerSize - 32, '\0');
  return bytes + FixtureGlyphs(static_cast<int>(count), static_cast<int>(bytesPerGlyph));
}

void WriteGzip(const fs::path& path, const std::string& bytes) {
  gzFile out = gzopen(path.c_str(), "wb9");
  // A failed ASSERT leaves only this function, and needs it to return void; the calling test goes
  // on and then fails on the file it tries to load.
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  // Closing writes out what zlib still holds back, so the file is complete only after this call.
  gzclose(out);
}

// The font that the fixture files encode, built in memory: the expected result of the loading
// tests and the input of the drawing tests.
VgaFont FixtureFont() {
  VgaFont font;
  for (int glyph = 0; glyph < 256; ++glyph)
    for (int row = 0; row < 16; ++row) font.glyphs[glyph][row] = FixtureRow(glyph, row);
  return font;
}

std::string Failure(const std::string& path) {
  try {
    mkpackage::LoadVgaFont(path);
  } catch (const mkpackage::Failure& failure) {
    return failure.what();
  }
  // Loading succeeded. The empty string contains none of the reasons the caller searches for, so
  // an accepted file fails its case there. Exceptions of other types are not caught and fail the
  // test themselves.
  return "";
}

TEST(VgaFont, BothPsfFormatsPlainOrCompressedGiveTheFirst256Glyphs) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The files with 512 and 300 glyphs show that the surplus is ignored, and the header of 48 bytes
  // that the glyphs are found by the header size given in the file.
  const Case cases[] = {
      {"psf1", Psf1(0, 16, 256)},
      // 512 glyphs and a Unicode table behind them (mode bits 0 and 1).
      {"psf1-512", Psf1(3, 16, 512) + std::string(100, '\xFF')},
      {"psf2", Psf2(8, 16, 256)},
      {"psf2-long-header", Psf2(8, 16, 300, 48)},
  };
  const VgaFont want = FixtureFont();
  TempDir dir;
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      const fs::path path = dir / (std::string(c.name) + (compressed ? ".psf.gz" : ".psf"));
      if (compressed)
        WriteGzip(path, c.bytes);
      else
        WriteFile(path, c.bytes);
      const VgaFont font = mkpackage::LoadVgaFont(path);
      EXPECT_EQ(font.glyphs, want.glyphs) << path;
    }
  }
}

TEST(VgaFont, FilesThatHoldNoVgaFontAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The file cut at 3000 bytes has a sound header but only 2996 of its 4096 glyph bytes; the one
  // cut at 32 has no glyph bytes at all. The gzip case needs the explicit length 10, because the
  // string would otherwise end at the first zero byte. What follows its header is not valid
  // compressed data.
  const Case cases[] = {
      {"text", "this is no font at all, only some text", "not a PSF console font"},
      {"empty", "", "not a PSF console font"},
      {"8x8", Psf1(0, 8, 256), "the glyphs are 8x8, not the VGA's 8x16"},
      {"9x16", Psf2(9, 16, 256), "the glyphs are 9x16, not the VGA's 8x16"},
      {"128 glyphs", Psf2(8, 16, 128), "fewer than 256 glyphs"},
      {"cut short", Psf1(0, 16, 256).substr(0, 3000), "the glyphs are cut short"},
      {"header past the end", Psf2(8, 16, 256).substr(0, 32), "the glyphs are cut short"},
      {"damaged gzip",
       std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + std::string(200, '\x55'),
       "damaged gzip data"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The same name serves each case and is overwritten. It does not end in .gz, so the damaged
    // gzip case also shows that compression is recognised by the contents.
    const fs::path path = dir / "font.psf";
    WriteFile(path, c.bytes);
    const std::string message = Failure(path);
    EXPECT_NE(message.find(path.string() + ": " + c.reason), std::string::npos)
        << c.name << ": " << message;
  }
  const std::string missing = Failure((dir / "none.psf.gz").string());
  EXPECT_NE(missing.find("none.psf.gz: cannot be read (No such file or directory)"),
            std::string::npos)
      << missing;
}

TEST(VgaFont, ConsoleDataShipsTheIbmFontInCodePage437Order) {
  ASSERT_TRUE(fs::exists(mkpackage::kVgaFontPath))
      << mkpackage::kVgaFontPath << " is missing: install Debian's console-data";
  const VgaFont font = mkpackage::LoadVgaFont(mkpackage::kVgaFontPath);
  const std::array<uint8_t, 16> letterA = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                           0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(font.glyphs['A'], letterA);
  // 0xC9, the double-line top-left corner: blank above the middle, both lines on to the bottom
  // and to the right edge.
  for (int row = 0; row < 5; ++row) EXPECT_EQ(font.glyphs[0xC9][row], 0) << row;
  // 0x3F sets the columns from the third to the eighth. The eighth is set, and RenderScreen
  // repeats it in the ninth for this character, so the line meets the next cell without a gap.
  EXPECT_EQ(font.glyphs[0xC9][5], 0x3F);
  // 0x36 is 00110110: two vertical strokes of two pixels each, with one clear column between them.
  for (int row = 8; row < 16; ++row) EXPECT_EQ(font.glyphs[0xC9][row], 0x36) << row;
  // 0xDB, the full block.
  for (int row = 0; row < 16; ++row) EXPECT_EQ(font.glyphs[0xDB][row], 0xFF) << row;
}

struct Screen {
  // 80 columns by 25 rows, two bytes a cell: the character, then its attribute with the foreground
  // in the low four bits.
  std::array<uint8_t, 4000> video{};
  Screen() {
    for (int i = 0; i < 4000; i += 2) video[i] = ' ', video[i + 1] = 0x07;
  }
  void Put(int row, int col, uint8_t character, uint8_t attr) {
    // Row and column count from 1: (1, 1) is at byte 0, (13, 41) at (12 * 80 + 40) * 2 = 2000 and
    // (25, 80) at 3998. The range is not checked, so the caller must stay within the screen.
    const int at = ((row - 1) * 80 + col - 1) * 2;
    video[at] = character;
    video[at + 1] = attr;
  }
};

uint8_t Pixel(const std::vector<uint8_t>& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * mkpackage::kPictureWidth + x];
}

TEST(VgaPicture, EachCellIsItsGlyphInItsColoursAtNineTimesTheColumnSixteenTimesTheRow) {
  const VgaFont font = FixtureFont();
  Screen screen;
  struct Placed {
    int row, col;
    uint8_t character, attr;
  };
  // The first and last cells of the screen and the first and last codes of the font are among
  // these. The attributes are below 0x80, so the blink bit is clear and attr >> 4 is the
  // background whatever the blink setting.
  const Placed placed[] = {{1, 1, 0x41, 0x1E},
                           {25, 80, 0x9C, 0x4F},
                           {13, 41, 0x07, 0x70},
                           {2, 1, 0xFF, 0x02},
                           {1, 2, 0x00, 0x3C}};
  for (const Placed& p : placed) screen.Put(p.row, p.col, p.character, p.attr);
  const std::vector<uint8_t> pixels = mkpackage::RenderScreen(screen.video.data(), font, true);
  ASSERT_EQ(pixels.size(), 720u * 400u);
  for (const Placed& p : placed) {
    const int x0 = 9 * (p.col - 1), y0 = 16 * (p.row - 1);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        // The highest bit is the leftmost pixel. Only the eight columns held in the font are
        // compared here, as the ninth follows a rule of its own.
        const bool on = (FixtureRow(p.character, y) & (0x80 >> x)) != 0;
        ASSERT_EQ(Pixel(pixels, x0 + x, y0 + y), on ? p.attr & 15 : p.attr >> 4)
            << "cell " << p.row << "," << p.col << " pixel " << x << "," << y;
      }
  }
  // The untouched cells: blanks in grey on black, whatever the blank glyph holds.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(Pixel(pixels, 9 * 5 + x, 16 * 5 + y),
                (FixtureRow(' ', y) & (0x80 >> x)) != 0 && x < 8 ? 7 : 0);
}

TEST(VgaPicture, TheNinthColumnRepeatsTheEighthForTheLineCharactersOnly) {
  const VgaFont font = FixtureFont();
  // 0xBF and 0xE0 lie just outside the range that repeats, 0xC0 and 0xDF are its ends.
  for (int character : {0x41, 0xBF, 0xC0, 0xC4, 0xCD, 0xDF, 0xE0, 0xFF}) {
    Screen screen;
    screen.Put(3, 7, static_cast<uint8_t>(character), 0x5A);
    const std::vector<uint8_t> pixels = mkpackage::RenderScreen(screen.video.data(), font, true);
    const bool repeats = character >= 0xC0 && character <= 0xDF;
    int set = 0;
    for (int y = 0; y < 16; ++y) {
      const bool eighth = (FixtureRow(character, y) & 1) != 0;
      set += eighth;
      EXPECT_EQ(Pixel(pixels, 9 * 6 + 8, 16 * 2 + y), repeats && eighth ? 0xA : 0x5)
          << std::hex << character << " row " << y;
    }
    // Without a set pixel in the eighth column the loop would expect plain background throughout
    // and could not tell a repeated column from a blank one.
    ASSERT_GT(set, 0) << "the fixture glyph has no pixel in its eighth column";
  }
}

TEST(VgaPicture, WithBlinkOnTheBackgroundIsBitsFourToSixAndTheCharacterIsDrawn) {
  const VgaFont font = FixtureFont();
  Screen screen;
  // 0x9E is 1001 1110: foreground 0xE, and above it either the blink bit with background 1 or,
  // with blink off, background 9.
  screen.Put(10, 10, 'Z', 0x9E);  // blinking yellow on blue, or yellow on light blue
  for (bool blink : {true, false}) {
    const std::vector<uint8_t> pixels = mkpackage::RenderScreen(screen.video.data(), font, blink);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Pixel(pixels, 81 + x, 144 + y),
                  (FixtureRow('Z', y) & (0x80 >> x)) != 0 ? 0xE : (blink ? 0x1 : 0x9))
            << "blink " << blink << " pixel " << x << "," << y;
  }
}

TEST(VgaPicture, PngFilesHoldThePixelsWithTheSixteenVgaColours) {
  // Bits 0, 1 and 2 of the index add 170 of blue, green and red, and bit 3 adds 85 to each. Colour
  // 6 is the exception: its green is 85 instead of 170, which makes it brown and not dark yellow.
  const std::array<std::array<uint8_t, 3>, 16> vga = {{{0, 0, 0},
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
                                                       {255, 255, 255}}};
  Screen screen;
  const std::string text = "Every colour on every background";
  // One row for each background and one column in five for each foreground: attribute 0x35 goes to
  // row 4, column 26, and the last, 0xFF, to row 16, column 76.
  for (int attr = 0; attr < 256; ++attr)
    screen.Put(1 + attr / 16, 1 + attr % 16 * 5, static_cast<uint8_t>(text[attr % text.size()]),
               static_cast<uint8_t>(attr));
  const std::vector<uint8_t> pixels =
      mkpackage::RenderScreen(screen.video.data(), FixtureFont(), false);
  TempDir dir;
  mkpackage::WritePicture(dir / "screen.png", pixels);
  EXPECT_FALSE(fs::exists(dir / "screen.png.part"));
  const screens_test::Decoded decoded = screens_test::ReadPng(dir / "screen.png");
  EXPECT_EQ(decoded.width, 720);
  EXPECT_EQ(decoded.height, 400);
  // Four bits are enough for 16 colours, so the file packs two pixels in a byte; ReadPng still
  // gives one index per pixel, which allows the direct comparison below.
  EXPECT_EQ(decoded.bitDepth, 4);
  ASSERT_EQ(decoded.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded.palette[i], vga[i]) << i;
  EXPECT_TRUE(decoded.pixels == pixels);

  // Nowhere to write: an error naming the file, and no file under either name.
  EXPECT_THROW(mkpackage::WritePicture(dir / "missing" / "screen.png", pixels), mkpackage::Failure);
  // WritePicture must not create the missing parent directory either.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
