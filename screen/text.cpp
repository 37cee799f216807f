#include "screen/text.h"

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

// Blanks are spaces only, as the DOS tools that wrote the texts pad with spaces; a tab or a
// NUL in a field is content.
std::string TrimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : text.substr(0, last + 1));
}

std::string TrimLeft(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return std::string(first == std::string_view::npos ? std::string_view() : text.substr(first));
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

std::string PadRight(std::string_view text, size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

std::string Decimal(int32_t value) {
  // Unsigned magnitude, so that the most negative number has a form too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[11];
  int at = 11;
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string result;
  if (value < 0) result += '-';
  result.append(digits + at, static_cast<size_t>(11 - at));
  return result;
}

int CentreRounded(int length) {
  int twice = 80 - length;
  int half = twice >> 1;  // rounds towards minus infinity, also for texts wider than the screen
  if ((twice & 1) != 0 && (half & 1) != 0) ++half;
  return half;
}

int CentreTruncated(int length) {
  return (80 - length) / 2;
}

int16_t ReadLe16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

int32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}
