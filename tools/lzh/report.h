// What the archiver tells its user, and the exit status it ends with (as DOS LHA: 0 done,
// 1 an entry failed its CRC or was skipped, 2 a fatal error, 3 the new archive could not be put
// in place of the old one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lzhtool {

enum Status : int { kDone = 0, kSkipped = 1, kFatal = 2, kNotWrittenBack = 3 };

struct Outcome {
  int status = kDone;
  void Raise(int worse) {
    if (worse > status) status = worse;
  }
};

// How names reach the user. By default control characters are shown as '?' and every other byte
// as it is (names are in the DOS code page), and lines end in CR LF. For host paths, set by
// FitToHostPaths, names go through a filter for the host's terminal, the '\' of the DOS paths
// built inside the archiver is shown as '/', and lines end in LF alone.
using NameFilter = std::string (*)(std::string_view name, size_t* width);
void ShowNamesThrough(NameFilter filter);
NameFilter TerminalNames();  // nullptr by default
// Output for the host: text of CR LF lines with LF alone, when names are shown for the host.
void FitLineEnds(std::string& text);

// A line on standard output; b is a name, shown as Complain shows it.
void Say(std::string_view a, std::string_view b = {}, std::string_view c = {});
// "lzh: a: b" on standard error.
void Complain(std::string_view subject, std::string_view problem);
// The platform's last error as a phrase: "path not found".
std::string LastErrorText();

}  // namespace lzhtool
