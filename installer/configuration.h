// Reading the configuration record, and the checks that tell a damaged package: every
// segment length must fit the file and the record must hold its fixed fields, a DirList that
// ends inside it and a whole number of sizes.
#pragma once

#include <cstdint>

#include "installer/steps.h"
#include "platform/platform.h"

enum class Reading : uint8_t { kRead, kDamaged, kFailed };

// Reads the length field at position, checks that its segment fits between the field and the
// end of the file, and moves position to the segment's first byte.
Reading ReadSegmentLength(platform::File file, int32_t fileLength, int32_t& position,
                          int32_t& length);

// Reads ConfigBlock from the open package file of the given length (StubLength set) into the
// shared variables, and walks the segments behind it. Leaves no block of an earlier reading
// allocated, so it can run again.
Reading ReadConfigRecord(platform::File file, int32_t fileLength);

// The report for a damaged package; the run ends through RestoreAndExit.
Step DamagedPackage();
