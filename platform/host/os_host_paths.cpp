// Host paths for a tool that a user runs on the host directly: without a drive map, drive C is
// the whole host file system and the process's working directory is its current directory.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform::host {

bool UseHostPaths() {
  if (!GetEnv("DOS_DRIVES").empty()) return false;
  DriveTable& table = Drives();
  Drive root{true, "/", {}};
  if (char* cwd = getcwd(nullptr, 0)) {
    const std::string_view path = cwd;
    size_t start = 1;
    while (start < path.size()) {
      size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      if (slash > start) root.dir.emplace_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    std::free(cwd);
  }
  table.drives = {};
  table.drives[2] = root;
  table.current = table.first = 2;
  table.hostNames = true;
  return true;
}

}  // namespace platform::host
