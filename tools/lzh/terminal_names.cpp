// Widths are counted in terminal columns, so that a listing's columns stay aligned for any name.
#include <locale.h>
#include <wchar.h>

#include "tools/lzh/terminal_names.h"

namespace lzhtool {
namespace {

// The length of the UTF-8 sequence at text[i] and its code point; 0 when it is not one.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point < minimum || point > 0x10FFFF || surrogate ? 0 : length;
}

// Columns of a printable code point; -1 for one the terminal would not print.
int Columns(char32_t point) {
  if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return -1;
  if (point < 0x7F) return 1;
  // wcwidth needs a UTF-8 character type, whatever the user's locale is.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) return 1;  // no locale data: one column a character
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(point));
  uselocale(before);
  return width;
}

}  // namespace

std::string TerminalName(std::string_view name, size_t* width) {
  std::string out;
  out.reserve(name.size());
  size_t columns = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t point = 0;
    const size_t length = DecodeUtf8(name, i, point);
    const int shown = length == 0 ? -1 : Columns(point);
    if (shown < 0) {
      out += '?';
      ++columns;
      i += length == 0 ? 1 : length;
      continue;
    }
    out.append(name.substr(i, length));
    columns += static_cast<size_t>(shown);
    i += length;
  }
  if (width != nullptr) *width = columns;
  return out;
}

}  // namespace lzhtool
