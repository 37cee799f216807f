#include "tools/lzh/placement.h"

#include "tools/lzh/text.h"

namespace lzhtool {

std::string_view DirectoryOf(std::string_view dosPath) {
  const size_t separator = dosPath.find_last_of("\\:");
  return separator == std::string_view::npos ? std::string_view()
                                             : dosPath.substr(0, separator + 1);
}

bool OpenTemporaryBeside(std::string_view finalPath, std::string& tempPath, platform::File& file) {
  // Counts on across calls, so that one run never tries the same name twice.
  static uint32_t next = 0;
  const std::string_view directory = DirectoryOf(finalPath);
  for (int attempt = 0; attempt < 64; ++attempt, next = (next + 1) % 10000) {
    tempPath.assign(directory);
    tempPath += "~LZH";
    AppendNumber(tempPath, next, 4, '0');
    tempPath += ".TMP";
    if (platform::FileExists(tempPath)) continue;
    // kReplace never follows a link, so a link planted under the name makes this fail.
    // Named before it exists, so that a signal at any moment after leaves no part of it.
    platform::RemoveOnBreak(tempPath);
    if (platform::Open(tempPath, platform::Access::kReplace, file)) {
      next = (next + 1) % 10000;
      return true;
    }
    platform::KeepOnBreak(tempPath);
    if (platform::LastError() == platform::kPathNotFound) return false;
  }
  return false;
}

void DiscardTemporary(std::string_view temp) {
  platform::Delete(temp);
  platform::KeepOnBreak(temp);
}

bool RenameOver(std::string_view temp, std::string_view final) {
  // From here on the temporary is either the final file or what the caller keeps.
  platform::KeepOnBreak(temp);
  if (platform::Rename(temp, final)) return true;
  // DOS refuses to rename onto an existing name; whatever stands there (a file, or a link,
  // which goes itself and leaves its target alone) is deleted first.
  if (!platform::Delete(final)) return false;
  return platform::Rename(temp, final);
}

}  // namespace lzhtool
