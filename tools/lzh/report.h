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

// With host paths, the '\' of the DOS paths built inside the archiver is shown as '/'.
void ShowHostPaths(bool on);

// A line on standard output (CR LF, as on DOS); b is a name, shown as Complain shows it.
void Say(std::string_view a, std::string_view b = {}, std::string_view c = {});
// "lzh: a: b" on standard error.
void Complain(std::string_view subject, std::string_view problem);
// The platform's last error as a phrase: "path not found".
std::string LastErrorText();

}  // namespace lzhtool
