// Where the archive lies in a file. An archive file starts with its first header (or the end
// mark). A file that starts with a program (an MZ or ELF executable, a "#!" script) may carry an
// archive behind it, as a self-extracting archive or one of our packages does.
#pragma once

#include <cstdint>

#include "tools/lzh/archive_io.h"

namespace lzhtool {

struct ArchivePlace {
  lzh::FileSize start = 0;  // offset of the first header
  lzh::FileSize end = 0;    // the walk over the headers stops here
};

// False when the file is no archive and carries none. Behind a program the archive is, in a
// package, its archive segment (the product, not the archiver behind it); in any other file
// it starts at the first header that reads without a fault.
bool LocateArchive(FileSource& source, lzh::FileSize fileLength, ArchivePlace& place);

}  // namespace lzhtool
