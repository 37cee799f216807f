// Temporary stand-in for zp_host_os while the host's file services are being written: just
// enough of them (hooks, exit, a one-drive map, FileExists) for the headless platform's tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace platform {
namespace {
int16_t error = 0;
std::string root = ".";
}  // namespace

int16_t LastError() {
  return error;
}
void SetError(int16_t code) {
  error = code;
}
void ClearError() {
  error = 0;
}

void Exit(int status) {
  CloseConsole();
  if (host::Hooks().beforeExit) host::Hooks().beforeExit(status);
  std::exit(status);
}
void Fail(std::string_view what) {
  WriteErr(what);
  WriteErr("\n");
  Exit(1);
}
void WriteOut(std::string_view text) {
  (void)!write(1, text.data(), text.size());
}
void WriteErr(std::string_view text) {
  (void)!write(2, text.data(), text.size());
}

bool FileExists(std::string_view path) {
  struct stat st {};
  return stat((root + "/" + std::string(path)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
int CurrentDrive() {
  return 3;
}
int32_t FreeBytes(int drive) {
  if (host::Hooks().freeBytes) {
    int32_t bytes = host::Hooks().freeBytes(drive);
    if (bytes >= 0) return bytes;
  }
  return 777;
}
bool RunCommand(std::string_view line) {
  return host::Hooks().runCommand ? host::Hooks().runCommand(line) : false;
}
bool StartProgram(std::string_view name) {
  return host::Hooks().startProgram ? host::Hooks().startProgram(name) : false;
}
int32_t FreeMemory() {
  return host::Hooks().freeMemory ? host::Hooks().freeMemory() : 1;
}

namespace host {
OsHooks& Hooks() {
  static OsHooks hooks;
  return hooks;
}
bool SetDriveMap(std::string_view map) {
  // "C=/dir" only: the one drive the tests use.
  root = std::string(map.substr(2));
  return true;
}
}  // namespace host
}  // namespace platform
