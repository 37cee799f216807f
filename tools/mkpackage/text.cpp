/*
 * Converts text between UTF-8 and code page 437 and cleans strings for the record, for DOS names
 * and for the terminal. Everything that reads UTF-8 goes through NextCodePoint, a strict decoder
 * that steps an index along the text; ByteForCodePoint then searches kHighHalf for the code page's
 * byte. The way back indexes the same table directly and encodes the result. Apart from constant
 * tables nothing is shared, so the functions can be called in any order.
 */
#include "tools/mkpackage/text.h"

#include <array>
#include <cstdint>

namespace mkpackage {
namespace {

// Unicode code points of the bytes 128..255 of code page 437.
constexpr std::array<uint16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr char kHex[] = "0123456789ABCDEF";

// Decodes one UTF-8 character at text[i]; advances i. -1 on a malformed sequence.
int32_t NextCodePoint(std::string_view text, size_t& i) {
  // The caller must ensure i < text.size(). The index moves before any check, so a loop over the
  // text advances even on a malformed byte.
  auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4) return -1;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. For E2 82 AC the lead gives 2, then 2 << 6 | 0x02 is 0x82, and 0x82 << 6 | 0x2C is
  // 0x20AC, the euro sign.
  int32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
  }
  // Indexed by the number of further bytes, this refuses overlong forms: C0 80 decodes to 0, below
  // 0x80. Surrogate halves and values above 0x10FFFF are refused too, so a character has exactly
  // one accepted spelling.
  static constexpr int32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

int ByteForCodePoint(int32_t cp) {
  if (cp < 0x80) return cp;
  for (size_t k = 0; k < kHighHalf.size(); ++k)
    if (kHighHalf[k] == cp) return static_cast<int>(0x80 + k);
  return -1;
}

// Three bytes are enough because the input is a byte below 0x80 or a kHighHalf entry, the largest
// of which is 0x25A0. A code point above 0xFFFF would need a fourth byte.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();)
    if (NextCodePoint(text, i) < 0) return false;
  return true;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8, bool replace) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    int32_t cp = NextCodePoint(utf8, i);
    // Malformed input fails even with replace set, since replace covers only valid characters that
    // have no byte.
    if (cp < 0) return std::nullopt;
    int byte = ByteForCodePoint(cp);
    if (byte < 0 && !replace) return std::nullopt;
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

std::optional<Unmappable> FirstUnmappable(std::string_view utf8) {
  // Checked first because the loop below would take the decoder's -1 for a character that the code
  // page lacks.
  if (!IsUtf8(utf8)) return std::nullopt;
  Unmappable at;
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const int32_t cp = NextCodePoint(utf8, i);
    if (ByteForCodePoint(cp) < 0) {
      std::string code;
      // Digits go in at the front, lowest first, until the value is used up and there are at least
      // four: 0xE3 becomes "00E3", while 0x1F600 keeps its five digits.
      for (int32_t rest = cp; rest > 0 || code.size() < 4; rest >>= 4)
        code.insert(0, 1, kHex[rest & 0xF]);
      at.shown = "\"" + std::string(utf8.substr(start, i - start)) + "\" (U+" + code + ")";
      return at;
    }
    if (cp == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return std::nullopt;
}

std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes above 127 would be negative and count as control characters.
    // Unsigned, they pass through, so UTF-8 names stay readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    auto byte = static_cast<uint8_t>(c);
    AppendUtf8(out, byte < 0x80 ? byte : kHighHalf[byte - 0x80]);
  }
  return out;
}

std::string ReadMeText(std::string_view bytes) {
  std::string text;
  // The whole text is judged at once: a single malformed sequence makes all of it count as code
  // page 437, and its bytes are then kept.
  if (IsUtf8(bytes)) {
    for (size_t i = 0; i < bytes.size();) {
      int byte = ByteForCodePoint(NextCodePoint(bytes, i));
      text += byte < 0 ? '?' : static_cast<char>(byte);
    }
  } else {
    text = bytes;
  }
  std::string out;
  // Columns are counted on the converted text, where a character is one byte, so tab stops are
  // right for accented letters as well.
  size_t column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') {
      // A tab gives at least one space and runs to the next multiple of 8: from column 3 it adds
      // five, from column 8 eight.
      do out += ' ';
      while (++column % 8 != 0);
      continue;
    }
    // Only a line feed without a carriage return before it gains one, so existing CR LF pairs are
    // not doubled.
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += c;
    column = (c == '\n' || c == '\r') ? 0 : column + 1;
  }
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace mkpackage
