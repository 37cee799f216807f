#include "tools/lzh/archive_find.h"

#include <cstring>

#include "installer/package_layout.h"
#include "lzh/header.h"

namespace lzhtool {
namespace {

constexpr uint32_t kBlock = 4096;
// Bytes a test at one offset looks at: a package's patch record, or a header's first seven.
constexpr uint32_t kLook = layout::kPatchRecordLength;

uint32_t Little32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A method identifier at bytes 2 to 6: "-lh5-", "-lzs-", "-pm0-" and the like.
bool HasMethodId(const uint8_t* bytes) {
  return bytes[2] == '-' && (bytes[3] == 'l' || bytes[3] == 'p') && bytes[6] == '-';
}

bool IsProgram(const uint8_t* bytes, uint32_t count) {
  if (count < 2) return false;
  if ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M')) return true;
  if (bytes[0] == '#' && bytes[1] == '!') return true;
  return count >= 4 && std::memcmp(bytes,
                                   "\x7F"
                                   "ELF",
                                   4) == 0;
}

bool ReadAt(FileSource& source, lzh::FileSize offset, uint8_t* buffer, uint32_t count) {
  source.SeekTo(offset);
  return source.Read(buffer, count) == static_cast<int32_t>(count);
}

// The archive segment of a package whose patch record starts at recordAt: behind the stub, the
// configuration record's length and bytes, then the archive's length and bytes.
bool PackageArchive(FileSource& source, lzh::FileSize fileLength, lzh::FileSize recordAt,
                    ArchivePlace& place) {
  uint8_t field[layout::kPatchRecordLength];
  if (!ReadAt(source, recordAt, field, sizeof field)) return false;
  const uint32_t stubLength = Little32(field + layout::kPatchLengthOffset);
  if (stubLength < recordAt + sizeof field || stubLength > fileLength - 8) return false;
  if (!ReadAt(source, stubLength, field, 4)) return false;
  const uint32_t configLength = Little32(field);
  if (configLength > fileLength - stubLength - 8) return false;
  const lzh::FileSize archiveField = lzh::FileSize{stubLength} + 4 + configLength;
  if (!ReadAt(source, archiveField, field, 4)) return false;
  const uint32_t archiveLength = Little32(field);
  if (archiveLength == 0 || archiveLength > fileLength - archiveField - 4) return false;
  place.start = archiveField + 4;
  place.end = place.start + archiveLength;
  // The segment must hold an archive: the end mark, or a header.
  const uint32_t look = archiveLength < 7 ? 1 : 7;
  return ReadAt(source, place.start, field, look) && (field[0] == 0 || HasMethodId(field));
}

bool ValidHeaderAt(FileSource& source, lzh::FileSize fileLength, lzh::FileSize offset) {
  lzh::Entry entry;
  source.SeekTo(offset);
  return lzh::ReadHeader(source, offset, entry) == lzh::HeaderStatus::kOk &&
         entry.dataOffset <= fileLength && entry.packedSize <= fileLength - entry.dataOffset;
}

// Looks behind the program for a package's patch record or a header that reads without a
// fault, whichever comes first.
bool ScanBehindProgram(FileSource& source, lzh::FileSize fileLength, ArchivePlace& place) {
  uint8_t block[kBlock + kLook];
  for (lzh::FileSize base = 0; base < fileLength; base += kBlock) {
    const uint32_t want = fileLength - base < kBlock + kLook
                              ? static_cast<uint32_t>(fileLength - base)
                              : kBlock + kLook;
    if (!ReadAt(source, base, block, want)) return false;
    const uint32_t last = want < kBlock ? want : kBlock;
    for (uint32_t i = 0; i < last; ++i) {
      const uint8_t* at = block + i;
      const uint32_t left = want - i;
      // "ZPKSTUB" and the record's last magic byte apart, so that this program, which is carried
      // in packages, does not hold the magic itself.
      if (left >= kLook && std::memcmp(at, "ZPKSTUB", 7) == 0 && at[7] == layout::kPatchMagic[7] &&
          PackageArchive(source, fileLength, base + i, place)) {
        return true;
      }
      if (left >= 7 && HasMethodId(at) && ValidHeaderAt(source, fileLength, base + i)) {
        place.start = base + i;
        place.end = fileLength;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool LocateArchive(FileSource& source, lzh::FileSize fileLength, ArchivePlace& place) {
  place.start = 0;
  place.end = fileLength;
  uint8_t head[7] = {};
  const uint32_t count = fileLength < sizeof head ? static_cast<uint32_t>(fileLength) : sizeof head;
  if (count == 0) return true;                       // an empty file: an archive without entries
  if (!ReadAt(source, 0, head, count)) return true;  // the walk reports the read error
  if (head[0] == 0) return true;                     // the end mark alone
  if (count == sizeof head && HasMethodId(head)) return true;
  return IsProgram(head, count) && ScanBehindProgram(source, fileLength, place);
}

}  // namespace lzhtool
