/*
 * Locates the parts of a package file and checks its structure. ReadPackage first searches the
 * file for the patch record, whose length field tells where the stub ends. From there one position
 * moves from segment to segment, and ReadSegment advances it only when the segment lies wholly
 * inside the file. Faults are collected in the caller's list. Those that leave the next part
 * impossible to find end the reading with false, the others let it go on. The range functions
 * compute check values over the places found this way.
 */
#include "tools/mkpackage/package_reader.h"

#include <fstream>

#include "installer/package_layout.h"
#include "tools/mkpackage/dos_name.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

constexpr size_t kChunk = 1 << 20;

// Lowest byte first: the bytes 2C 01 00 00 give 300. The cast to uint8_t keeps bytes from 80 up
// from being sign-extended over the higher ones. The caller must have checked that four bytes
// exist at this offset.
uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Offsets of the magic in [from, to), in order.
std::vector<uint64_t> FindMagic(const InputFile& file, uint64_t from, uint64_t to, size_t most) {
  std::string_view magic(layout::kPatchMagic, layout::kPatchMagicLength);
  std::vector<uint64_t> found;
  for (uint64_t at = from; at < to && found.size() < most; at += kChunk) {
    // Reads magic.size() - 1 bytes beyond the chunk, so a magic that straddles two chunks is still
    // found whole. Hits that start in this extra part cannot be complete, and the next chunk finds
    // them.
    std::string bytes = file.Read(at, kChunk + magic.size() - 1);
    // Cutting at the end of the range means a match must lie entirely before it, not merely start
    // there.
    if (at + bytes.size() > to) bytes.resize(static_cast<size_t>(to - at));
    for (size_t hit = bytes.find(magic); hit != std::string::npos && hit < kChunk;
         hit = bytes.find(magic, hit + 1)) {
      found.push_back(at + hit);
      if (found.size() == most) break;
    }
  }
  return found;
}

bool ReadStub(const InputFile& file, PackageView& view, std::vector<std::string>& faults) {
  std::vector<uint64_t> hits = FindMagic(file, 0, file.Size(), 1);
  if (hits.empty()) {
    faults.push_back("stub: no patch record (ZPKSTUB1): not a package");
    return false;
  }
  view.recordAt = hits[0];
  std::string record = file.Read(view.recordAt, layout::kPatchRecordLength);
  if (record.size() < static_cast<size_t>(layout::kPatchRecordLength)) {
    faults.push_back("stub: the patch record runs past the end of the file");
    return false;
  }
  view.packageName = TrimRight(record.substr(layout::kPatchNameOffset, layout::kPatchNameLength));
  // The field is signed: 0 or a negative value is refused before the cast to 64 bits. The length
  // counts from the start of the file, so it must also reach past the end of the record.
  auto length = static_cast<int32_t>(Little32(record, layout::kPatchLengthOffset));
  if (length <= 0 || static_cast<uint64_t>(length) < view.recordAt + layout::kPatchRecordLength) {
    faults.push_back("stub: the patch record gives the stub length " + std::to_string(length) +
                     ", which does not hold the record itself (an unpatched stub?)");
    return false;
  }
  view.stubLength = static_cast<uint64_t>(length);
  if (view.stubLength > file.Size()) {
    faults.push_back("stub: the record gives a stub of " + std::to_string(view.stubLength) +
                     " bytes, the file has only " + std::to_string(file.Size()));
    return false;
  }
  if (auto problem = DosNameProblem(view.packageName, false); !problem.empty())
    faults.push_back("stub: the package name \"" + view.packageName + "\" " + problem);
  // Starts one byte after the first hit and stops at the stub's end, so the same bytes inside a
  // later segment do not count. Like a bad name, a second record is only noted, as the segments
  // can still be found.
  if (FindMagic(file, view.recordAt + 1, view.stubLength, 1).size() != 0)
    faults.push_back("stub: more than one patch record");
  return true;
}

bool ReadSegment(const InputFile& file, uint64_t& position, const char* name, SegmentPlace& segment,
                 std::vector<std::string>& faults) {
  std::string field = file.Read(position, 4);
  if (field.size() < 4) {
    faults.push_back(std::string(name) + ": the length field runs past the end of the file");
    return false;
  }
  auto length = static_cast<int32_t>(Little32(field, 0));
  segment.lengthAt = position;
  segment.offset = position + 4;
  // Cannot wrap below zero, because the four bytes of the length field were just read. In a
  // 100-byte file with the field at 90, the segment starts at 94 and 6 bytes are left, so a length
  // of 7 is refused.
  uint64_t left = file.Size() - segment.offset;
  if (length < 0) {
    faults.push_back(std::string(name) + ": negative length " + std::to_string(length));
    return false;
  }
  segment.length = static_cast<uint64_t>(length);
  if (segment.length > left) {
    faults.push_back(std::string(name) + ": " + std::to_string(length) +
                     " bytes run past the end of the file (" + std::to_string(left) +
                     " bytes left)");
    return false;
  }
  // An oversized segment is reported, but its end is known, so the position still advances and the
  // later segments are read too.
  if (length > layout::kMaxSegment)
    faults.push_back(std::string(name) + ": " + std::to_string(length) +
                     " bytes, more than the 327,679,999 the installer can copy");
  position = segment.offset + segment.length;
  return true;
}

}  // namespace

bool ReadPackage(const InputFile& file, PackageView& view, std::vector<std::string>& faults) {
  view.fileSize = file.Size();
  if (!ReadStub(file, view, faults)) return false;
  uint64_t position = view.stubLength;
  if (!ReadSegment(file, position, "configuration record", view.config, faults)) return false;
  view.configBytes = file.Read(view.config.offset, static_cast<size_t>(view.config.length));
  std::vector<std::string> problems;
  // Decoding problems do not stop the reading: the next segment's place depends on the record's
  // length, not on its content.
  DecodeRecord(view.configBytes, view.record, problems);
  for (const auto& problem : problems) faults.push_back("configuration record: " + problem);
  if (!ReadSegment(file, position, "archive", view.archive, faults)) return false;
  if (!ReadSegment(file, position, "archiver", view.archiver, faults)) return false;
  // The read-me is optional and has no flag: it is expected exactly when bytes remain after the
  // archiver. Even one to three stray bytes are therefore taken for its length field and reported
  // as cut short.
  if (position == file.Size()) return true;
  view.readme.emplace();
  if (!ReadSegment(file, position, "read-me", *view.readme, faults)) return false;
  if (position != file.Size()) {
    faults.push_back("read-me: " + std::to_string(file.Size() - position) +
                     " bytes follow the last segment");
  }
  return true;
}

uint16_t RangeCheck(const InputFile& file, uint64_t from, uint64_t to) {
  uint16_t check = kCheckStart;
  for (uint64_t at = from; at < to; at += kChunk) {
    std::string bytes = file.Read(at, static_cast<size_t>(std::min<uint64_t>(kChunk, to - at)));
    // Each chunk continues from the check of the one before. An empty range returns kCheckStart.
    check = SegmentCheck(check, bytes.data(), bytes.size());
  }
  return check;
}

uint16_t SegmentCheckOf(const InputFile& file, const SegmentPlace& segment) {
  return RangeCheck(file, segment.lengthAt, segment.offset + segment.length);
}

std::string TargetOf(const std::string& package) {
  char magic[4] = {};
  std::ifstream in(package, std::ios::binary);
  in.read(magic, sizeof magic);
  // gcount is 0 when the file cannot be opened, which ends in "unknown". Two bytes are enough
  // here, and the swapped signature ZM is accepted as well as MZ.
  if (in.gcount() >= 2 &&
      ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M')))
    return "DOS";
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x escape.
  if (in.gcount() == 4 && std::string(magic, 4) ==
                              "\x7f"
                              "ELF")
    return "host";
  return "unknown";
}

}  // namespace mkpackage
