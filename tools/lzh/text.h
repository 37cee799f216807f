// Small text helpers for the archiver's output: fixed-width numbers without printf, and the
// ASCII case folding DOS applies to names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lzhtool {

// Appends value in decimal, right-aligned in width columns (wider when it needs more).
void AppendNumber(std::string& out, uint32_t value, int width, char pad = ' ');
// Appends four upper-case hexadecimal digits.
void AppendHex4(std::string& out, uint16_t value);

char UpperAscii(char c);
char LowerAscii(char c);
std::string UpperCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace lzhtool
