/*
 * Turns a Record into the byte layout of a package's config block and back. Numbers go low byte
 * first and texts sit in fixed-width fields at the layout's offsets, so both directions depend on
 * the same constants; directory lines and 4-byte sizes follow the fixed part. Encoding builds the
 * fixed part at full length, appends the two lists and stores the check sum last. Decoding checks
 * the length before it touches a field, and hands the stored check sum back without comparing it.
 */
#include "tools/mkpackage/record.h"

#include "installer/package_layout.h"
#include "lzh/crc16.h"
#include "screen/scramble.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

void Put16(std::string& out, size_t offset, int32_t value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low word first, so 0x12345678 is stored as 78 56 34 12. The four bytes must exist already, as
// nothing here lengthens out.
void Put32(std::string& out, size_t offset, int32_t value) {
  Put16(out, offset, value & 0xFFFF);
  Put16(out, offset + 2, static_cast<int32_t>(static_cast<uint32_t>(value) >> 16));
}

int16_t Get16(std::string_view in, size_t offset) {
  // The casts matter where char is signed: a low byte of 0x80 would widen to a negative number and
  // set every bit of the high byte.
  return static_cast<int16_t>(static_cast<uint8_t>(in[offset]) |
                              static_cast<uint8_t>(in[offset + 1]) << 8);
}

int32_t Get32(std::string_view in, size_t offset) {
  // The low half passes through uint16_t because 0x8000 as an int16_t would spread its sign over
  // the upper word.
  return static_cast<int32_t>(static_cast<uint16_t>(Get16(in, offset)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(Get16(in, offset + 2)))
                                  << 16);
}

void PutText(std::string& out, size_t offset, size_t width, const std::string& text,
             bool scrambled) {
  std::string field = text.substr(0, width);
  // Padding comes before scrambling, so the blanks are scrambled too. The field then replaces
  // exactly width bytes, which keeps later offsets in place.
  field.resize(width, ' ');
  if (scrambled) ScrambleText(field, ScrambleKey());
  out.replace(offset, width, field);
}

std::string GetText(std::string_view in, size_t offset, size_t width) {
  std::string field(in.substr(offset, width));
  // Writing and reading make the same call, so the round trip relies on a second pass with the
  // same key undoing the first.
  ScrambleText(field, ScrambleKey());
  return TrimRight(field);
}

}  // namespace

uint16_t SegmentCheck(uint16_t check, const void* data, size_t length) {
  return lzh::Crc16(check, static_cast<const uint8_t*>(data), length);
}

uint16_t CheckWithLength(std::string_view bytes) {
  uint8_t length[4];
  auto size = static_cast<uint32_t>(bytes.size());
  // A size of 258 gives the bytes 02 01 00 00. Their sum is the start value for the contents, so
  // both count as one run of bytes.
  for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(size >> (8 * i));
  return SegmentCheck(SegmentCheck(kCheckStart, length, 4), bytes.data(), bytes.size());
}

uint16_t RecordCheck(std::string_view encoded) {
  std::string copy(encoded);
  // Zeroing the field in a copy gives the same sum before and after it is stored, so a finished
  // record can be checked with this call too.
  if (copy.size() >= layout::kSpareWord2 + 2) Put16(copy, layout::kSpareWord2, 0);
  return SegmentCheck(kCheckStart, copy.data(), copy.size());
}

std::string EncodeRecord(const Record& record) {
  std::string out(layout::kDirList, '\0');
  PutText(out, layout::kProductName, layout::kProductNameWidth, record.productName, true);
  PutText(out, layout::kDefaultDir, layout::kDefaultDirWidth, record.defaultDir, true);
  PutText(out, layout::kStartCommand, layout::kStartCommandWidth, record.startCommand, true);
  PutText(out, layout::kScreenTitle, layout::kScreenTitleWidth, record.screenTitle, true);
  Put16(out, layout::kSpareWord1, record.spareWord1);
  Put16(out, layout::kColourMode, record.colourMode);
  Put32(out, layout::kSpareLong, record.spareLong);
  PutText(out, layout::kBasePath, layout::kBasePathWidth, record.basePath, true);
  for (size_t i = 0; i < record.colours.size(); ++i)
    Put16(out, layout::kColourBlock + 2 * i, record.colours[i]);
  PutText(out, layout::kStartHint, layout::kStartHintWidth, record.startHint, false);
  Put16(out, layout::kDirCount, static_cast<int32_t>(record.dirList.size()));
  for (const auto& line : record.dirList) out += line + "\r\n";
  for (int32_t size : record.sizes) {
    // Put32 only overwrites, so room for the size is made first.
    out.append(4, '\0');
    Put32(out, out.size() - 4, size);
  }
  // The sum covers the lists as well, so nothing may be appended or changed after this; the
  // caller's record.spareWord2 is not used.
  Put16(out, layout::kSpareWord2, RecordCheck(out));
  return out;
}

bool DecodeRecord(std::string_view bytes, Record& record, std::vector<std::string>& problems) {
  if (bytes.size() < static_cast<size_t>(layout::kDirList)) {
    problems.push_back("the record has " + std::to_string(bytes.size()) +
                       " bytes, fewer than the " + std::to_string(layout::kDirList) +
                       " of its fixed fields");
    return false;
  }
  record.productName = GetText(bytes, layout::kProductName, layout::kProductNameWidth);
  record.defaultDir = GetText(bytes, layout::kDefaultDir, layout::kDefaultDirWidth);
  record.startCommand = GetText(bytes, layout::kStartCommand, layout::kStartCommandWidth);
  record.screenTitle = GetText(bytes, layout::kScreenTitle, layout::kScreenTitleWidth);
  record.spareWord1 = Get16(bytes, layout::kSpareWord1);
  record.colourMode = Get16(bytes, layout::kColourMode);
  record.spareLong = Get32(bytes, layout::kSpareLong);
  record.spareWord2 = Get16(bytes, layout::kSpareWord2);
  record.basePath = Upper(GetText(bytes, layout::kBasePath, layout::kBasePathWidth));
  for (size_t i = 0; i < record.colours.size(); ++i)
    record.colours[i] = Get16(bytes, layout::kColourBlock + 2 * i);
  record.startHint = std::string(bytes.substr(layout::kStartHint, layout::kStartHintWidth));
  // A count of zero or less reads no lines, and everything after the fixed part is then taken as
  // sizes.
  int dirCount = Get16(bytes, layout::kDirCount);
  size_t offset = layout::kDirList;
  record.dirList.clear();
  for (int i = 0; i < dirCount; ++i) {
    size_t end = bytes.find("\r\n", offset);
    if (end == std::string_view::npos) {
      problems.push_back("DirList line " + std::to_string(i + 1) + " of " +
                         std::to_string(dirCount) + " does not end inside the record");
      return false;
    }
    record.dirList.emplace_back(bytes.substr(offset, end - offset));
    offset = end + 2;
  }
  size_t rest = bytes.size() - offset;
  if (rest % 4 != 0)
    problems.push_back("SizeTable has " + std::to_string(rest) + " bytes, not a multiple of 4");
  if (rest / 4 > static_cast<size_t>(layout::kMaxSizes))
    problems.push_back("SizeTable holds " + std::to_string(rest / 4) + " sizes, more than 8,191");
  record.sizes.clear();
  // One to three bytes left at the end are dropped: 10 bytes give two sizes and the problem
  // reported above, yet the result is still true.
  for (; offset + 4 <= bytes.size(); offset += 4) record.sizes.push_back(Get32(bytes, offset));
  return true;
}

}  // namespace mkpackage
