// The listing in the form of DOS LHA 2.x: five header lines, one line per entry (two with /x1:
// the stored path alone, then the statistics from column 14), a closing line of dashes and a
// totals line. Every line ends in CR LF; the installer reads the listing up to each CR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lzh/header.h"

namespace lzhtool {

inline constexpr std::string_view kEol = "\r\n";

struct ListTotals {
  uint32_t count = 0;
  lzh::FileSize originalSize = 0;  // both sums stop at the largest FileSize
  lzh::FileSize packedSize = 0;

  void Add(const lzh::Entry& entry);
};

// Lines 1-5; archiveName as it is shown (upper case, with its extension).
std::string ListHeader(std::string_view archiveName);
// The name is shown through the filter when one is given (its width counted in columns), else
// with control characters as '?' and one column a byte. With fullPath (the two-line form of v
// and l /x1) an entry's file comment, shown the same way, ends its second line.
std::string ListEntry(const lzh::Entry& entry, bool fullPath,
                      std::string (*filter)(std::string_view, size_t*) = nullptr);
// The closing line and the totals, dated with the archive file's own time.
std::string ListClosing(const ListTotals& totals, uint32_t archiveDosDateTime);
// What stands in place of the closing lines when no entry was listed.
std::string ListNoFile();

// packed/original in tenths of a percent, rounded to nearest: " 38.7%", "100.0%"; an empty
// original is "100.0%" (nothing grew), or "999.9%" when it was packed into something.
void AppendRatio(std::string& out, lzh::FileSize packed, lzh::FileSize original);
// "YY-MM-DD HH:MM:SS" of an MS-DOS date and time, year and hour padded with a space.
void AppendDateTime(std::string& out, uint32_t dosDateTime);

}  // namespace lzhtool
