#include "installer/archiver.h"

#include <algorithm>
#include <string>

#include "installer/listing.h"
#include "installer/state.h"
#include "platform/platform.h"
#include "screen/text.h"

const char* const kTemporaries[3] = {"\\~PACK1.LZH", "\\~LHA.EXE", "\\~files.lst"};

bool RunArchiver(std::string_view line) {
  if (!platform::RunCommand(line)) {
    const int16_t code = platform::LastError();
    // A full disk or a line too long says more than "cannot start"; the rest of what a failed
    // start gives (missing, not a program, refused, no memory) comes to that.
    if (code == platform::kFileNotFound || code == platform::kBadFileMode ||
        code == platform::kPathAccessError || code == platform::kDeviceIoError)
      platform::SetError(kArchiverNotStarted);
    return false;
  }
  if (platform::ChildExit() != platform::kBrokenOff) return true;
  platform::SetError(kArchiverBrokenOff);
  return false;
}

namespace {

bool SafeMarkerDir(std::string_view relative) {
  if (relative.empty()) return true;
  if (relative[0] != '\\') return false;
  std::string name(relative.substr(1));
  std::replace(name.begin(), name.end(), '\\', '/');
  return SafeEntryName(name);
}

// The temporaries, then the empty-directory marker of each DirList line below the target; empty
// for a line that does not lie below BasePath, which would point outside the target.
std::string Temporary(size_t i) {
  if (i < 3) return TargetPath + kTemporaries[i];
  const std::string& dir = DirList[i - 3];
  if (UpperCase(dir).compare(0, BasePath.size(), BasePath) != 0) return std::string();
  const std::string relative =
      dir.substr(std::min(BasePath.size() == 3 ? 2 : BasePath.size(), dir.size()));
  if (!SafeMarkerDir(relative)) return std::string();
  return TargetPath.substr(0, TargetPath.size() == 3 ? 2 : TargetPath.size()) + relative +
         "\\~EMPTY.DIR";
}

}  // namespace

void GuardTemporaries() {
  for (size_t i = 0; i < 3 + DirList.size(); ++i) {
    const std::string path = Temporary(i);
    if (!path.empty()) platform::RemoveOnBreak(path);
  }
}

bool RemoveTemporaries(bool strict) {
  for (size_t i = 0; i < 3 + DirList.size(); ++i) {
    const std::string path = Temporary(i);
    if (path.empty()) continue;
    // A marker's entry may lie past the end of a listing cut short; the temporaries are there.
    if ((strict || platform::FileExists(path)) && !platform::Delete(path) && strict) return false;
    platform::KeepOnBreak(path);
  }
  platform::ClearError();
  return true;
}
