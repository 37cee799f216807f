// The product directory turned into the archive's entries, DirList and SizeTable, and every
// reason the installer could not install it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkpackage/settings.h"

namespace mkpackage {

// A directory without a file of its own carries this empty file, so that the installer's
// listing names the directory (it creates only directories that hold an entry).
constexpr char kMarkerName[] = "~EMPTY.DIR";

struct ProductFile {
  std::filesystem::path source;  // empty for a marker
  std::string storedPath;        // COMMON/DIR/NAME.EXT, upper case
  uint32_t size = 0;
  uint32_t dosDateTime = 0;  // time in the low word, date in the high word
};

struct Product {
  std::vector<ProductFile> files;    // in archive order
  std::vector<std::string> dirList;  // full DOS paths below BasePath of the marked directories
  uint64_t totalBytes = 0;
};

// The extraction command the installer builds for one entry, and its limit.
constexpr size_t kCommandLimit = 124;
size_t ExtractCommandLength(size_t targetLength, size_t storedPathLength);

// DOS keeps at most 63 characters of a current directory after X:\.
constexpr size_t kDirectoryLimit = 66;

std::optional<Product> ScanProduct(const Settings& settings, std::vector<std::string>& errors);

// The DOS date and time of a host time stamp, clamped to what the DOS format holds.
uint32_t DosDateTime(int64_t unixTime);

}  // namespace mkpackage
