// An 80x25 text screen as a VGA adapter shows it: 720x400 pixels in cells of 9x16, the 16
// colours of the VGA palette, written as a PNG file with a 16-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/mkpackage/vga_font.h"

namespace mkpackage {

constexpr int kPictureWidth = 720, kPictureHeight = 400;
constexpr int kCellWidth = 9, kCellHeight = 16;

// The 16 colours in attribute order (red, green, blue).
extern const std::array<std::array<uint8_t, 3>, 16> kVgaPalette;

// One palette index per pixel, row by row. video is the 4,000 bytes of the text screen
// (character, attribute per cell). With blink on, bit 7 of an attribute makes the character
// blink and the background is bits 4-6; the characters are drawn, as in the blink's visible
// half. With blink off, bits 4-7 are the background.
std::vector<uint8_t> RenderScreen(const uint8_t* video, const VgaFont& font, bool blink);

// Writes the pixels as a 4-bit palette PNG under a temporary name, then renames it, so that a
// failed write leaves nothing under the final name. Throws Failure.
void WritePicture(const std::filesystem::path& path, const std::vector<uint8_t>& pixels);

}  // namespace mkpackage
