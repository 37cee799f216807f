#include "installer/archiver.h"

#include <string>

#include "installer/state.h"
#include "platform/platform.h"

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

void GuardTemporaries() {
  for (const char* name : kTemporaries) platform::RemoveOnBreak(TargetPath + name);
}

bool RemoveTemporaries(bool strict) {
  for (const char* name : kTemporaries) {
    const std::string path = TargetPath + name;
    if ((strict || platform::FileExists(path)) && !platform::Delete(path) && strict) return false;
    platform::KeepOnBreak(path);
  }
  platform::ClearError();
  return true;
}
