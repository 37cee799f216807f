// The archiver's listing "~FILES.LST" as the installer reads it, and the arithmetic that maps
// the archive's directories below the target.
//
// The listing: five header lines, then two lines per entry (the stored path with "/" between
// directories, then a statistics line), then a closing line of dashes. An archive without
// entries gives "no file" in place of the entries and the closing line; a listing cut short
// just ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

enum class ListingLine : uint8_t {
  kName,    // CurrentLine holds an entry's name line
  kClosed,  // the closing line of dashes
  kNoFile,  // the archive has no entries
  kEnded,   // the file ended before the closing line
  kFailed,  // a platform operation failed; the error code tells which
};

// Skips the header and reads the first name line.
ListingLine FirstListingName(platform::File listing);
// Skips the statistics line of the entry just read and reads the next name line.
ListingLine NextListingName(platform::File listing);
// The same in two halves: the statistics line of the entry just read, whose first figure, the
// original size, goes to size (-1 when it has none); then the next name line.
ListingLine ReadStatistics(platform::File listing, int32_t& size);
ListingLine ReadNameLine(platform::File listing);
// The first figure of a statistics line, -1 when it has none or one too large.
int32_t OriginalSize(std::string_view line);

// A name line that may go into a command line: a relative DOS path below the current
// directory, "/" between its parts; no drive, no "." or ".." part, no device name, no
// character DOS forbids in names, no blank, none that the command interpreter would act on
// (redirection, pipes, variables), no leading "-" that the archiver would take as a switch.
bool SafeEntryName(std::string_view name);

// Pass 1: the directory part of a name line (up to and including its last "/", empty for an
// entry at the top level) is added to dirs when its key is not yet in seenKeys.
void CollectDirectory(std::string_view name, std::vector<std::string>& dirs, std::string& seenKeys);
// The length sort: shorter first, equal lengths in the order found.
std::vector<std::string> SortByLength(const std::vector<std::string>& dirs);
// RootCut: the length of the common directory (the shortest) without its separator. -1 when
// the archive has no common directory (entries at the top level, or a directory that does not
// lie below the shortest): every path is then kept whole below the target.
int16_t FindRootCut(const std::vector<std::string>& sorted, bool topLevelEntries);
// An archive directory (backslashes, no trailing separator) mapped below TargetPath.
std::string MapBelowTarget(std::string_view dir, int16_t rootCut);
// The command that extracts one entry (name with backslashes) into the current directory.
std::string ExtractCommand(std::string_view name);
