// The archive segment: level 1 headers with the paths as DOS LHA /x1 stores them, -lh5- data
// (or -lh6-/-lh7- for the host; stored as -lh0- where that is not smaller), the end mark.
#pragma once

#include <cstdint>

#include "tools/mkpackage/files.h"
#include "tools/mkpackage/product.h"
#include "tools/mkpackage/progress.h"

namespace mkpackage {

// Writes the product's entries at the output's current position, compressed with -lh<method>-
// (5 to 7); returns the archive's length.
uint64_t WriteArchive(const Product& product, int method, OutputFile& out, Progress& progress);

}  // namespace mkpackage
