#include "tools/lzh/listing.h"

#include "tools/lzh/names.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

constexpr std::string_view kHeadings =
    "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC";
constexpr std::string_view kRule =
    "--------------  --------  -------- ------ -------- -------- ---- ----- ----";
constexpr std::string_view kClosingRule =
    "--------------  --------  -------- ------ -------- --------";

lzh::FileSize SaturatingAdd(lzh::FileSize a, lzh::FileSize b) {
  return a + b < a ? ~lzh::FileSize{0} : a + b;
}

// A size right-aligned in its 10 columns; one of 10 digits or more is set off by a space, so
// that it does not run into the column before it (the rest of the line moves right).
void AppendSize(std::string& out, lzh::FileSize size) {
  if (size >= 1000000000u) out += ' ';
  AppendNumber(out, size, 10);
}

// Sizes, ratio, date, time, attributes, method and CRC: columns 14 to 74.
void AppendStatistics(std::string& out, const lzh::Entry& entry) {
  AppendSize(out, entry.originalSize);
  AppendSize(out, entry.packedSize);
  out += ' ';
  AppendRatio(out, entry.packedSize, entry.originalSize);
  out += ' ';
  AppendDateTime(out, entry.dosDateTime);
  out += ' ';
  char attributes[] = "---w";
  if (entry.attribute & 0x20) attributes[0] = 'a';
  if (entry.attribute & 0x04) attributes[1] = 's';
  if (entry.attribute & 0x02) attributes[2] = 'h';
  if (entry.attribute & 0x01) attributes[3] = 'o';
  out += attributes;
  out += ' ';
  out += std::string_view(entry.method, 5);
  out += ' ';
  if (entry.hasCrc) {
    AppendHex4(out, entry.crc);
  } else {
    out += "****";
  }
}

}  // namespace

void ListTotals::Add(const lzh::Entry& entry) {
  ++count;
  originalSize = SaturatingAdd(originalSize, entry.originalSize);
  packedSize = SaturatingAdd(packedSize, entry.packedSize);
}

void AppendRatio(std::string& out, lzh::FileSize packed, lzh::FileSize original) {
  uint32_t permille = packed == 0 ? 1000 : 9999;
  if (original != 0) {
    // packed * 1000 must fit in 32 bits; halving both keeps the ratio to well within a tenth.
    while (packed > 0xFFFFFFFFu / 1000 || original > 0xFFFFFFFFu) {
      packed >>= 1;
      original >>= 1;
    }
    if (original == 0) original = 1;
    const auto part = static_cast<uint32_t>(packed);
    const auto whole = static_cast<uint32_t>(original);
    const uint32_t scaled = part * 1000;
    permille = scaled / whole;
    const uint32_t remainder = scaled % whole;
    if (remainder >= whole - remainder) ++permille;
    // Growth beyond tenfold (only foreign archives store that) would break the columns.
    if (permille > 9999) permille = 9999;
  }
  AppendNumber(out, permille / 10, 3);
  out += '.';
  out += static_cast<char>('0' + permille % 10);
  out += '%';
}

void AppendDateTime(std::string& out, uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  AppendNumber(out, (1980 + (date >> 9)) % 100, 2);
  out += '-';
  AppendNumber(out, (date >> 5) & 0xF, 2, '0');
  out += '-';
  AppendNumber(out, date & 0x1F, 2, '0');
  out += ' ';
  AppendNumber(out, time >> 11, 2);
  out += ':';
  AppendNumber(out, (time >> 5) & 0x3F, 2, '0');
  out += ':';
  AppendNumber(out, (time & 0x1F) * 2, 2, '0');
}

std::string ListHeader(std::string_view archiveName) {
  std::string out;
  out += kEol;
  out += "Listing of archive : '";
  out += archiveName;
  out += '\'';
  out += kEol;
  out += kEol;
  out += kHeadings;
  out += kEol;
  out += kRule;
  out += kEol;
  return out;
}

std::string ListEntry(const lzh::Entry& entry, bool fullPath,
                      std::string (*filter)(std::string_view, size_t*)) {
  std::string out;
  const std::string_view name = fullPath ? std::string_view(entry.path) : BaseName(entry.path);
  size_t width = name.size();
  const std::string shown = filter != nullptr ? filter(name, &width) : Printable(name);
  if (fullPath) {
    out += shown;
    out += kEol;
    out.append(14, ' ');
  } else {
    const bool inDirectory = name.size() + 1 < entry.path.size();
    out += inDirectory ? "+ " : "  ";
    out += shown;
    // A name wider than its 12 columns pushes the statistics to the right.
    if (width < 12) out.append(12 - width, ' ');
  }
  AppendStatistics(out, entry);
  // A file comment (Amiga LhA) follows the statistics in the long form: two lines per entry
  // stay two lines for the programs that read the listing.
  if (fullPath && !entry.comment.empty()) {
    out += "  ";
    out += filter != nullptr ? filter(entry.comment, nullptr) : Printable(entry.comment);
  }
  out += kEol;
  return out;
}

std::string ListClosing(const ListTotals& totals, uint32_t archiveDosDateTime) {
  std::string out(kClosingRule);
  out += kEol;
  out += "   ";
  AppendNumber(out, totals.count, 3);
  out += totals.count == 1 ? " file   " : " files  ";
  AppendSize(out, totals.originalSize);
  AppendSize(out, totals.packedSize);
  out += ' ';
  AppendRatio(out, totals.packedSize, totals.originalSize);
  out += ' ';
  AppendDateTime(out, archiveDosDateTime);
  out += kEol;
  return out;
}

std::string ListNoFile() {
  std::string out("    no file");
  out += kEol;
  return out;
}

}  // namespace lzhtool
