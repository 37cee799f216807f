// Ending the process, the standard streams and the environment.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform {
namespace {

[[noreturn]] void End(int status) {
  // Runs before std::exit, so the hook still finds static objects alive; the CloseConsole
  // registered with atexit comes later and returns at once if the console is closed.
  if (host::Hooks().beforeExit) host::Hooks().beforeExit(status);
  std::exit(status);
}

}  // namespace

void Exit(int status) {
  CloseAll();
  CloseConsole();
  End(status);
}

void Fail(std::string_view what) {
  // Read first, so that nothing the closing calls do can replace the error being reported.
  int16_t code = LastError();
  CloseAll();
  CloseConsole();
  std::string report(what);
  if (code != kNoError) report += " (error " + std::to_string(code) + ")";
  report += '\n';
  // Written only after CloseConsole, because text sent to the alternate screen would vanish with
  // it.
  WriteErr(report);
  End(1);
}

void WriteOut(std::string_view text) {
  host::WriteAll(1, text);
}
void WriteErr(std::string_view text) {
  host::WriteAll(2, text);
}
void WriteOutBytes(std::string_view bytes) {
  host::WriteAll(1, bytes);
}

// An unset variable and an empty one both give an empty string.
std::string GetEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace platform

namespace platform::host {

OsHooks& Hooks() {
  static OsHooks hooks;
  return hooks;
}

// A write may take only part of the text: if 4 of 10 bytes go out, the loop sends the other 6.
// Callers are not told of a failure.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace platform::host
