// The record in the stub that the package builder patches (see package_layout.h): the
// package's file name and the stub's length are read from it at run time.
#pragma once

#include <cstdint>

#include "installer/package_layout.h"

extern volatile uint8_t PatchRecord[layout::kPatchRecordLength];

// Sets PackageFileName (trailing blanks removed) and StubLength from the record. False when
// the builder never patched it: the stub is running on its own, not as a package.
bool ReadPatchRecord();
