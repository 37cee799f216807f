// The VGA adapter's 8x16 text-mode font, read from a PC Screen Font file (PSF1 or PSF2, plain
// or gzip-compressed), its glyphs taken in code page 437 order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mkpackage {

// Debian's console-data ships the IBM VGA font here.
inline constexpr char kVgaFontPath[] = "/usr/share/consolefonts/default8x16.psf.gz";

struct VgaFont {
  // 256 glyphs of 16 rows; bit 7 of a row is its leftmost pixel.
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

// Throws Failure naming the file and what is wrong with it (missing, not a PSF font, not 8x16,
// fewer than 256 glyphs).
VgaFont LoadVgaFont(const std::string& path);

}  // namespace mkpackage
