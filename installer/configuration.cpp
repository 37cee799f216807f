// The configuration record behind the stub, read once, field by field, with the text fields
// unscrambled.
#include "installer/configuration.h"

#include <string>

#include "installer/package_checks.h"
#include "installer/package_layout.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/scramble.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

// Unscrambles the full width before trimming, because the padding is scrambled along with the text
// and can be recognised as blanks only afterwards.
std::string TextField(const uint8_t* record, int offset, int width, std::string_view key) {
  std::string text(reinterpret_cast<const char*>(record + offset), static_cast<size_t>(width));
  ScrambleText(text, key);
  return TrimRight(text);
}

// DirList: DirCount lines, each ended by CR LF, all inside the record.
Reading ReadDirList(platform::File file, int32_t recordEnd) {
  for (int16_t i = 0; i < DirCount; ++i) {
    int32_t position = 0;
    if (!platform::Tell(file, position)) return Reading::kFailed;
    // Tested before each line, so a DirCount larger than the lines present stops at the record's
    // end instead of reading on into the archive. The test after the loop catches a last line that
    // runs over the end.
    if (position >= recordEnd) return Reading::kDamaged;
    if (!ReadTextLine(file)) return Reading::kFailed;
    DirList.push_back(CurrentLine);
  }
  int32_t position = 0;
  if (!platform::Tell(file, position)) return Reading::kFailed;
  return position <= recordEnd ? Reading::kRead : Reading::kDamaged;
}

// SizeTable: the rest of the record, a whole number of non-negative sizes, 32,767 bytes at
// most, as a 16-bit count reads it.
Reading ReadSizeTable(platform::File file, int32_t recordEnd) {
  int32_t position = 0;
  if (!platform::Tell(file, position)) return Reading::kFailed;
  // Not negative here: ReadDirList accepts only a position up to recordEnd, and without lines the
  // file stands just behind the fixed fields, which the record is known to cover.
  const int32_t remaining = recordEnd - position;
  if (remaining % 4 != 0 || remaining > layout::kMaxSizes * 4) return Reading::kDamaged;
  SizeTableBytes = remaining;
  // The 4 extra bytes keep the request above zero when the record holds no sizes.
  if (!platform::AllocBlock(static_cast<uint32_t>(remaining) + 4, SizeTable))
    return Reading::kFailed;
  uint16_t got = 0;
  const uint16_t count = static_cast<uint16_t>(remaining);
  if (!platform::ReadToBlock(file, SizeTable, 0, count, got)) return Reading::kFailed;
  if (got != count) return Reading::kDamaged;
  for (int32_t i = 0; i < remaining; i += 4) {
    uint8_t size[4];
    platform::BlockRead(SizeTable, static_cast<uint32_t>(i), size, 4);
    // RequiredSpace depends on this check: its capped addition computes kMaxBytes - b, which can
    // overflow when b is negative.
    if (ReadLe32(size) < 0) return Reading::kDamaged;
  }
  return Reading::kRead;
}

// The archive and the archiver must be there; the read-me is there when bytes remain, and it
// must end exactly at the end of the file.
Reading WalkSegments(platform::File file, int32_t fileLength, int32_t position) {
  // Each segment is a 4-byte length and its bytes. With recordEnd 2000, an archive of 1000 and an
  // archiver of 500, position goes to 3004 and then 3508; a file of 3508 bytes has no read-me, and
  // one of 3510 is damaged, as no length field fits in 2 bytes.
  for (int segment = 0; segment < 3; ++segment) {
    if (segment == 2 && position == fileLength) return Reading::kRead;
    int32_t length = 0;
    const Reading got = ReadSegmentLength(file, fileLength, position, length);
    if (got != Reading::kRead) return got;
    position += length;
  }
  return position == fileLength ? Reading::kRead : Reading::kDamaged;
}

// Needed before every reading: ReadDirList appends to DirList, and ReadSizeTable would overwrite
// the handle of a block still allocated. A SizeTable of -1 means that there is no block.
void Forget() {
  DirList.clear();
  DirCount = 0;
  DriveOnly = 0;
  SizeTableBytes = 0;
  if (SizeTable >= 0) platform::FreeBlock(SizeTable);
  SizeTable = -1;
}

}  // namespace

Reading ReadSegmentLength(platform::File file, int32_t fileLength, int32_t& position,
                          int32_t& length) {
  if (position < 0 || position > fileLength - 4) return Reading::kDamaged;
  uint8_t field[4];
  uint16_t got = 0;
  if (!platform::Seek(file, position) || !platform::Read(file, field, 4, got))
    return Reading::kFailed;
  if (got != 4) return Reading::kDamaged;
  length = ReadLe32(field);
  position += 4;
  // Compares by subtraction, since position + length could overflow with a damaged length. In a
  // file of 100 bytes with the field at 90, position is now 94 and at most 6 bytes may follow.
  if (length < 0 || length > layout::kMaxSegment || length > fileLength - position)
    return Reading::kDamaged;
  return Reading::kRead;
}

Reading ReadConfigRecord(platform::File file, int32_t fileLength) {
  Forget();
  if (StubLength < 0 || StubLength > fileLength) return Reading::kDamaged;
  AppendedLength = fileLength - StubLength;
  int32_t position = StubLength;
  int32_t configLength = 0;
  Reading got = ReadSegmentLength(file, fileLength, position, configLength);
  if (got != Reading::kRead) return got;
  // kDirList is the offset of the first DirList line and so also the size of the fixed fields read
  // in one piece below.
  if (configLength < layout::kDirList) return Reading::kDamaged;
  const int32_t recordEnd = position + configLength;

  uint8_t record[layout::kDirList];
  uint16_t count = 0;
  // No seek is needed: ReadSegmentLength has just read the length field, so the file stands at the
  // record's first byte.
  if (!platform::Read(file, record, layout::kDirList, count)) return Reading::kFailed;
  if (count != layout::kDirList) return Reading::kDamaged;
  const std::string key = ScrambleKey();
  ProductName = TextField(record, layout::kProductName, layout::kProductNameWidth, key);
  DefaultDir = TextField(record, layout::kDefaultDir, layout::kDefaultDirWidth, key);
  StartCommand = TextField(record, layout::kStartCommand, layout::kStartCommandWidth, key);
  ScreenTitle = TextField(record, layout::kScreenTitle, layout::kScreenTitleWidth, key);
  SpareWord1 = ReadLe16(record + layout::kSpareWord1);
  ColourMode = ReadLe16(record + layout::kColourMode);
  SpareLong = ReadLe32(record + layout::kSpareLong);
  SpareWord2 = ReadLe16(record + layout::kSpareWord2);
  BasePath = UpperCase(TextField(record, layout::kBasePath, layout::kBasePathWidth, key));
  if (UpperCase(DefaultDir) == "NO CHOICE") {
    // The fixed directory keeps its path; only the drive may change.
    if (BasePath.size() < 2 || BasePath[1] != ':') return Reading::kDamaged;
    // A BasePath of "C:\GAME" gives the DefaultDir "\GAME", replacing the words "NO CHOICE".
    DriveOnly = 1;
    DefaultDir = BasePath.substr(2);
  }
  // Stored as it stands in the record, neither unscrambled nor trimmed; ClosingWindow trims it
  // before use.
  StartHint.assign(reinterpret_cast<const char*>(record + layout::kStartHint),
                   layout::kStartHintWidth);
  DirCount = ReadLe16(record + layout::kDirCount);
  // With a count of zero or less no line is read, and the size table follows the fixed fields
  // directly.
  if (DirCount > 0 && (got = ReadDirList(file, recordEnd)) != Reading::kRead) return got;
  if ((got = ReadSizeTable(file, recordEnd)) != Reading::kRead) return got;
  return WalkSegments(file, fileLength, recordEnd);
}

Step DamagedPackage() {
  // Also reached from ExtractPayload, which still has the package open.
  platform::CloseAll();
  Beep();
  DrawFrame(10, 10, 16, 70, AlertAttr);
  PrintRounded(12, "The package file is damaged !", AlertAttr);
  PrintRounded(14, PackageFileName + " cannot be installed.", AlertAttr);
  FlushKeyboard();
  WaitKey();
  return EndWith(kExitFailed);
}

Step ReadConfiguration() {
  int32_t length = 0;
  if (!platform::Length(PackageFile, length)) return Failed();
  if (!platform::CurrentDirectory(SourceDir)) return Failed();
  // A root such as "C:\" is three characters long and becomes "C:"; longer paths stay as they are.
  if (SourceDir.size() == 3) SourceDir.resize(2);
  Reading got = ReadConfigRecord(PackageFile, length);
  // Nothing is written into the target from a package that does not match its check sums.
  if (got == Reading::kRead) got = VerifyChecks(PackageFile, length);
  if (got == Reading::kFailed) return Failed();
  if (got == Reading::kDamaged) return DamagedPackage();
  // ExtractPayload opens the package again by name, so the file need not stay open through the
  // screens in between.
  platform::CloseAll();
  if (!SetColourScheme(SchemeName)) return Failed();
  return Step::kWelcomeScreen;
}
