// Code page 437, the PC's character set, as Unicode: what the terminal is sent for each byte of
// video memory, and what a typed Unicode character is as a PC key.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

// The glyph of every byte, control codes included: the PC shows video memory bytes 1-31 and
// 127 as symbols (smileys, arrows, the house), and 0 as a blank.
extern const uint16_t kCp437ToUnicode[256];

// Appends the UTF-8 form of the glyph of byte c.
void AppendCp437Glyph(std::string& out, uint8_t c);

// The byte whose glyph is the code point, or -1 when code page 437 has none.
int Cp437FromUnicode(uint32_t codePoint);

}  // namespace platform::host
