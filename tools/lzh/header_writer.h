// Headers for a of every level the archiver offers: 1 and 2 from the library, and level 0
// (/h0), which DOS LHA still writes for old extractors.
#pragma once

#include <string>

#include "lzh/header.h"

namespace lzhtool {

// False when the name does not fit the header of the entry's level.
bool BuildAnyHeader(const lzh::Entry& entry, std::string& out);

// Level 0: the whole path with '\' in the name field, the real attribute at offset 19, no
// extended area.
bool BuildLevel0Header(const lzh::Entry& entry, std::string& out);

}  // namespace lzhtool
