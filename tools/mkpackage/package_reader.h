// Finding the parts of an existing package file: the stub's patch record and the
// length-prefixed segments behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkpackage/files.h"
#include "tools/mkpackage/record.h"

namespace mkpackage {

struct SegmentPlace {
  uint64_t lengthAt = 0;  // offset of the 4-byte length field
  uint64_t offset = 0;    // first byte of the segment
  uint64_t length = 0;
};

struct PackageView {
  uint64_t fileSize = 0;
  uint64_t recordAt = 0;  // offset of the patch record in the stub
  std::string packageName;
  uint64_t stubLength = 0;
  SegmentPlace config, archive, archiver;
  std::optional<SegmentPlace> readme;
  std::string configBytes;
  Record record;
};

// Every fault found is added as "segment: what is wrong". False when the segments cannot all
// be located (a missing record, a length that runs past the end of the file); what was found
// up to there is filled in.
bool ReadPackage(const InputFile& file, PackageView& view, std::vector<std::string>& faults);

// Which machine the package's stub runs on, by its first bytes: "DOS" for an MZ executable,
// "host" for an ELF one, "unknown" otherwise.
std::string TargetOf(const std::string& package);

// SegmentCheck over the bytes [from, to) of the file, and over a segment with its length field.
uint16_t RangeCheck(const InputFile& file, uint64_t from, uint64_t to);
uint16_t SegmentCheckOf(const InputFile& file, const SegmentPlace& segment);

}  // namespace mkpackage
