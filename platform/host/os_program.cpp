// Starting a program in place of this one, and the memory DOS would have left for us.
#include <unistd.h>

#include <cerrno>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform {
namespace {

// What a DOS machine with 640 KB typically leaves a program after DOS and its drivers; the host
// reports no more, so that memory checks behave as they would there.
constexpr int64_t kConventionalFree = 589824;

}  // namespace

bool StartProgram(std::string_view name) {
  if (host::Hooks().startProgram) return host::Hooks().startProgram(name);
  std::string file(name);
  if (host::ExtensionOf(file).empty() && !(!file.empty() && file.back() == '.')) file += ".EXE";
  host::DosPath target;
  if (!host::Resolve(file, target)) return false;
  if (host::IsDevice(file, "NUL") || host::IsDevice(file, "PRN") || host::IsDevice(file, "CON"))
    return host::Failure(kBadFileMode);
  switch (host::Examine(target.host)) {
    case host::Program::kMissing:
      return host::Failure(kFileNotFound);
    case host::Program::kNotExecutable:
      return host::Failure(kBadFileMode);
    case host::Program::kUnreadable:
      return host::ErrnoFailure(errno, host::Use::kStart, target.host);
    case host::Program::kHost:
      break;
  }
  host::FollowCurrentDirectory();
  std::string drives;
  std::vector<char*> envp;
  host::ChildEnvironment(drives, envp);
  char* argv[] = {target.host.data(), nullptr};
  // The program gets the terminal as the user had it; should the start still fail, the
  // installer takes the console back to report it.
  CloseConsole();
  execve(target.host.c_str(), argv, envp.data());
  int err = errno;
  OpenConsole();
  return host::ErrnoFailure(err, host::Use::kStart, target.host);
}

int32_t FreeMemory() {
  if (host::Hooks().freeMemory) return host::Hooks().freeMemory();
  int64_t free = kConventionalFree;
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0 && static_cast<int64_t>(pages) * size < free)
    free = static_cast<int64_t>(pages) * size;
  return static_cast<int32_t>(free);
}

}  // namespace platform
