// Reading the archive segment of a package back: every header, and on request every entry
// decoded and its CRC compared.
#pragma once

#include <string>
#include <vector>

#include "lzh/header.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/package_reader.h"

namespace mkpackage {

// Faults are added as "archive: ..."; entries holds every header read before the first fault
// that stops the walk.
void ReadArchive(const InputFile& file, const SegmentPlace& archive, bool decode,
                 std::vector<lzh::Entry>& entries, std::vector<std::string>& faults);

}  // namespace mkpackage
