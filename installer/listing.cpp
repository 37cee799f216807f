/*
 * Reads the archiver's listing line by line and turns its entry names into directories and
 * extraction commands. Every line passes through the shared CurrentLine, so a name must be copied
 * before the next read. The file position is the only cursor, so the order of calls matters, with
 * FirstListingName going first to pass the heading. Directory parts are then collected and sorted
 * by length, an order on which FindRootCut relies, and its result tells MapBelowTarget how much of
 * each to drop.
 */
#include "installer/listing.h"

#include <algorithm>

#include "installer/state.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

// Reads the next line into CurrentLine unless the file has ended.
ListingLine ReadListingLine(platform::File listing) {
  int32_t position = 0, length = 0;
  if (!platform::Tell(listing, position) || !platform::Length(listing, length))
    return ListingLine::kFailed;
  if (position >= length) return ListingLine::kEnded;
  return ReadTextLine(listing) ? ListingLine::kName : ListingLine::kFailed;
}

constexpr std::string_view kForbidden = "\\:*?\"<>|+,;=[]%&^";
constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};

// Only the part before the first dot counts, so "nul.txt" is a device too. "COM1" to "COM9" match,
// "COM0" and "COM10" do not.
bool DeviceName(std::string_view part) {
  const std::string base = UpperCase(part.substr(0, part.find('.')));
  for (std::string_view device : kDevices)
    if (base == device) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

ListingLine ReadNameLine(platform::File listing) {
  const ListingLine got = ReadListingLine(listing);
  if (got != ListingLine::kName) return got;
  if (CurrentLine.compare(0, 6, "------") == 0) return ListingLine::kClosed;
  if (Trim(CurrentLine) == "no file") return ListingLine::kNoFile;
  return ListingLine::kName;
}

ListingLine FirstListingName(platform::File listing) {
  for (int i = 0; i < 5; ++i) {
    const ListingLine got = ReadListingLine(listing);
    if (got != ListingLine::kName) return got;
  }
  return ReadNameLine(listing);
}

ListingLine NextListingName(platform::File listing) {
  const ListingLine got = ReadListingLine(listing);
  if (got != ListingLine::kName) return got;
  return ReadNameLine(listing);
}

ListingLine ReadStatistics(platform::File listing, int32_t& size) {
  const ListingLine got = ReadListingLine(listing);
  size = got == ListingLine::kName ? OriginalSize(CurrentLine) : -1;
  return got;
}

int32_t OriginalSize(std::string_view line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos || line[i] < '0' || line[i] > '9') return -1;
  int32_t size = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    // Leaves room for any next digit: the limit is 214748363, so 2147483639 is still read and
    // 2147483640 gives -1.
    if (size > (INT32_MAX - 9) / 10) return -1;
    size = size * 10 + (line[i] - '0');
  }
  return size;
}

bool SafeEntryName(std::string_view name) {
  // ExtractCommand appends the name unquoted, so a leading '-' could pass for a switch, and a
  // blank, refused below, would split it.
  if (name.empty() || name.size() > 255 || name[0] == '-') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    // An empty part comes from a leading, trailing or doubled slash; the dot test also stops "..".
    if (part.empty() || part[0] == '.' || DeviceName(part)) return false;
    for (char c : part) {
      const uint8_t code = static_cast<uint8_t>(c);
      if (code <= ' ' || code == 127 || kForbidden.find(c) != std::string_view::npos) return false;
    }
    if (end == name.size()) return true;
    start = end + 1;
  }
}

void CollectDirectory(std::string_view name, std::vector<std::string>& dirs,
                      std::string& seenKeys) {
  const size_t slash = name.rfind('/');
  const std::string_view part = name.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
  const std::string key = ":" + std::string(part) + ":";
  if (seenKeys.find(key) != std::string::npos) return;
  seenKeys += key;
  dirs.emplace_back(part);
}

// Repeatedly takes the shortest one left, the earlier of equals, so a parent comes before its
// subdirectories. The starting 32000 lies far above the 255 characters SafeEntryName allows.
std::vector<std::string> SortByLength(const std::vector<std::string>& dirs) {
  std::vector<std::string> sorted;
  std::vector<bool> taken(dirs.size());
  for (size_t k = 0; k < dirs.size(); ++k) {
    size_t best = 0, bestLength = 32000;
    for (size_t i = 0; i < dirs.size(); ++i)
      if (!taken[i] && dirs[i].size() < bestLength) {
        bestLength = dirs[i].size();
        best = i;
      }
    sorted.push_back(dirs[best]);
    taken[best] = true;
  }
  return sorted;
}

int16_t FindRootCut(const std::vector<std::string>& sorted, bool topLevelEntries) {
  if (topLevelEntries || sorted.empty()) return -1;
  const std::string& common = sorted[0];
  for (const std::string& dir : sorted)
    if (dir.compare(0, common.size(), common) != 0) return -1;
  // The cut keeps the slash: for "GAME/" it is 4, and MapBelowTarget turns "GAME/DATA/" into
  // TargetPath followed by "/DATA/".
  return static_cast<int16_t>(common.size() - 1);
}

std::string MapBelowTarget(std::string_view dir, int16_t rootCut) {
  if (rootCut < 0) return dir.empty() ? TargetPath : TargetPath + "\\" + std::string(dir);
  return TargetPath + std::string(dir.substr(std::min(dir.size(), static_cast<size_t>(rootCut))));
}

std::string ExtractCommand(std::string_view name) {
  return TargetPath + "\\~lha e /p1m1c1a1n2 " + TargetPath + "\\~PACK1.LZH " + std::string(name);
}
