/*
 * Builds numbers digit by digit onto the caller's string, and cleans, folds or compares text byte
 * by byte, without regard to locale.
 */
#include "tools/lzh/text.h"

namespace lzhtool {

void AppendNumber(std::string& out, lzh::FileSize value, int width, char pad) {
  char digits[20];
  int count = 0;
  // Digits come out lowest first and are appended in reverse. The body runs once even for 0, which
  // gives "0"; 7 in width 4 with pad '0' gives "0007".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) out += pad;
  while (count > 0) out += digits[--count];
}

void AppendHex4(std::string& out, uint16_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be replaced too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace lzhtool
