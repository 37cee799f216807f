// Small text helpers for the archiver's output: fixed-width numbers without printf, and the
// ASCII case folding DOS applies to names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lzh/io.h"

namespace lzhtool {

// Appends value in decimal, right-aligned in width columns (wider when it needs more).
void AppendNumber(std::string& out, lzh::FileSize value, int width, char pad = ' ');
// Appends four upper-case hexadecimal digits.
void AppendHex4(std::string& out, uint16_t value);

// The text with control characters shown as '?': stored names reach the terminal and the
// listing file, where a CR, an escape sequence or a bell must not act.
std::string Printable(std::string_view text);

// Inline: the walk over an archive compares every stored name it passes with those asked for.
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
std::string UpperCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace lzhtool
