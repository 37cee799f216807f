// Stored names: which ones are safe to write, and which ones a name on the command line selects.
// Stored paths use '/' between components; a directory entry's path ends in '/'.
#pragma once

#include <string>
#include <string_view>

namespace lzhtool {

// Why the stored path must not be written below the current directory, or nullptr when it can
// be. Refused: absolute paths, drive letters, "." and "..", DOS device names in any component
// (with or without an extension), control characters and the characters DOS forbids in names.
// For host paths (hostNames) device names are ordinary names and of the characters DOS forbids
// only those that mean something to the archiver or the host are refused (" * : < > ? \ |):
// "a+b.txt" and "x[1];y=2,z" are stored and extracted.
const char* UnsafePathReason(std::string_view storedPath, bool hostNames = false);

// How much of a stored path is a drive letter and leading separators ("C:", "/", "C:/"), which
// some makers write and extraction drops, as tar and lhasa do, to stay below the current
// directory. What follows is still subject to UnsafePathReason.
size_t RootPrefixLength(std::string_view storedPath);

// True for NUL, CON, PRN, AUX, CLOCK$, COM1-COM9 and LPT1-LPT9, with or without an extension:
// DOS opens the device whatever follows the dot.
bool IsDeviceName(std::string_view component);

// Whether a name from the command line selects a stored path. The name may use '\' or '/'
// between directories and the DOS wildcards '*' and '?'; case is ignored. A name with a
// directory, or any name when fullPath (/p1) is on, must match the whole stored path; a bare
// name otherwise matches the file name in any directory. The name is looked at once, not again
// for every header the archiver walks past.
class NamePattern {
 public:
  NamePattern(std::string_view name, bool fullPath);
  bool Selects(std::string_view storedPath) const;
  // Without '*' or '?', and compared with whole paths, the name stands for one stored path.
  bool Plain() const { return !wild_ && wholePath_; }

 private:
  std::string pattern_;  // '/' between directories
  bool wild_;
  bool wholePath_;
};

// The last component of a stored path, without the trailing '/' of a directory entry.
std::string_view BaseName(std::string_view storedPath);

}  // namespace lzhtool
