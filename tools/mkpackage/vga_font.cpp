/*
 * Loads the first 256 glyphs of an 8x16 console font from a PSF file, gzip-compressed or plain.
 * The file is read whole into memory under a size limit, then its header is checked and reduced to
 * a Layout, and only then are glyphs copied from the offset it gives. Unusable input ends in a
 * Failure that names the path.
 */
#include "tools/mkpackage/vga_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "tools/mkpackage/files.h"

namespace mkpackage {
namespace {

// No console font comes near this; a larger file is not one.
constexpr size_t kMaxFontBytes = 1 << 20;

// Reads from the highest byte down, so the result does not depend on the host's byte order: 72 B5
// 4A 86 gives 0x864AB572. The caller must ensure that four bytes exist at the offset.
uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// gzread passes a file that is not gzip-compressed through unchanged.
std::string Inflate(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) {
    std::string message = path + ": cannot be read (" + std::strerror(errno) + ")";
    if (path == kVgaFontPath)
      message +=
          "; the VGA font comes with Debian's console-data package (apt-get install "
          "console-data), or name another 8x16 PSF font with --font";
    throw Failure(message);
  }
  std::string bytes;
  char buffer[16384];
  int got = 0;
  while ((got = gzread(in, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
    // The limit applies to the decompressed size, so a small file cannot expand without bound. The
    // break leaves got positive, and the size check after the loop reports it.
    if (bytes.size() > kMaxFontBytes) break;
  }
  const bool failed = got < 0;
  // Closed before either throw below, so that the handle is not leaked.
  gzclose(in);
  if (failed) throw Failure(path + ": damaged gzip data");
  if (bytes.size() > kMaxFontBytes) throw Failure(path + ": too large for a console font");
  return bytes;
}

struct Layout {
  size_t glyphsAt = 0;
  uint32_t count = 0, bytesPerGlyph = 0, height = 0, width = 0;
};

Layout Parse(const std::string& path, std::string_view bytes) {
  Layout layout;
  if (bytes.size() >= 4 && static_cast<uint8_t>(bytes[0]) == 0x36 &&
      static_cast<uint8_t>(bytes[1]) == 0x04) {
    // PSF1: mode (bit 0: 512 glyphs), bytes per glyph, which is the height; always 8 wide.
    layout = {4, (bytes[2] & 1) != 0 ? 512u : 256u, static_cast<uint8_t>(bytes[3]),
              static_cast<uint8_t>(bytes[3]), 8};
  } else if (bytes.size() >= 32 && Le32(bytes, 0) == 0x864AB572) {
    // PSF2 states its header's length, which is where the glyphs start, followed by the count,
    // bytes per glyph, height and width.
    layout = {Le32(bytes, 8), Le32(bytes, 16), Le32(bytes, 20), Le32(bytes, 24), Le32(bytes, 28)};
  } else {
    throw Failure(path + ": not a PSF console font");
  }
  if (layout.width != 8 || layout.height != 16 || layout.bytesPerGlyph != 16)
    throw Failure(path + ": the glyphs are " + std::to_string(layout.width) + "x" +
                  std::to_string(layout.height) + ", not the VGA's 8x16");
  if (layout.count < 256) throw Failure(path + ": fewer than 256 glyphs");
  // The offset is compared first, as the unsigned subtraction would wrap if it lay past the end.
  // Only 256 * 16 = 4096 bytes are required, even of a 512-glyph font.
  if (layout.glyphsAt > bytes.size() || bytes.size() - layout.glyphsAt < 256u * 16u)
    throw Failure(path + ": the glyphs are cut short");
  return layout;
}

}  // namespace

VgaFont LoadVgaFont(const std::string& path) {
  const std::string bytes = Inflate(path);
  const Layout layout = Parse(path, bytes);
  VgaFont font;
  // Parse has made sure of 16 bytes per glyph, so glyph 5 starts 80 bytes after glyphsAt; whatever
  // follows glyph 255 is ignored.
  for (size_t glyph = 0; glyph < 256; ++glyph)
    std::memcpy(font.glyphs[glyph].data(), bytes.data() + layout.glyphsAt + glyph * 16, 16);
  return font;
}

}  // namespace mkpackage
