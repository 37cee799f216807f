// The headless machine's settings and the services that leave no trace on the screen: equipment
// word, video mode, blink, speaker, free memory and disk space, commands and program starts.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/headless/headless_internal.h"
#include "platform/host/device_error.h"
#include "platform/host/os_hooks.h"

namespace headless {
namespace internal {
namespace {

// A colour display as the initial video mode (bits 4-5 = 10) with a floppy drive, a serial
// port and a printer: the other bits are set so that code testing only bits 4-5 is exercised.
constexpr uint16_t kColourEquipment = 0x4221;
constexpr int32_t kDefaultFreeMemory = 600000;

int32_t FreeMemoryHook() {
  return M().freeMemory;
}

int32_t FreeBytesHook(int drive) {
  if (drive == 0) drive = platform::CurrentDrive();
  if (drive < 1 || drive > 26) return -1;
  return M().freeBytes[drive - 1];
}

bool RunCommandHook(std::string_view line) {
  M().events.commands.emplace_back(line);
  Send(kCommandRecord, {std::string(line)});
  if (M().watcher) M().watcher(Moment::kCommand, line);
  if (M().recordCommandsOnly) return true;
  // The real interpreter, with this hook out of the way for the one call.
  auto& hooks = platform::host::Hooks();
  hooks.runCommand = nullptr;
  bool ok = platform::RunCommand(line);
  hooks.runCommand = RunCommandHook;
  return ok;
}

bool HasExtension(std::string_view name) {
  size_t base = name.find_last_of("\\/:");
  base = base == std::string_view::npos ? 0 : base + 1;
  return name.find('.', base) != std::string_view::npos;
}

bool StartProgramHook(std::string_view name) {
  M().events.starts.emplace_back(name);
  Send(kStartRecord, {std::string(name)});
  std::string file(name);
  if (!HasExtension(file)) file += ".EXE";
  if (!platform::FileExists(file)) {
    platform::SetError(platform::kFileNotFound);
    return false;
  }
  // The program has taken over: the installer's run is over.
  platform::Exit(0);
}

void BeforeExitHook(int status) {
  Machine& m = M();
  Capture();
  if (m.reportFd < 0) return;
  Send(kExitRecord, {EncodeNumber(status), FormatText(m.video), FormatAttrs(m.video),
                     EncodeNumber(static_cast<int64_t>(m.script.size()))});
  _exit(status);
}

}  // namespace

Machine& M() {
  static Machine* machine = [] {
    auto* m = new Machine;
    void* shared = mmap(nullptr, platform::kVideoBytes, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) std::abort();
    m->video = static_cast<uint8_t*>(shared);
    return m;
  }();
  return *machine;
}

void InstallHooks() {
  auto& hooks = platform::host::Hooks();
  hooks.freeMemory = FreeMemoryHook;
  hooks.freeBytes = FreeBytesHook;
  hooks.runCommand = RunCommandHook;
  hooks.startProgram = StartProgramHook;
  hooks.beforeExit = BeforeExitHook;
  hooks.deviceError = [](std::string_view text) {
    platform::host::ShowDeviceError(text, M().cursor.row);
  };
}

void BlankScreen() {
  uint8_t* video = M().video;
  for (int i = 0; i < platform::kVideoBytes; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

// The machine is ready before main, so that hooks are in force even for a program that never
// calls Reset.
const bool kBooted = [] {
  Reset();
  return true;
}();

}  // namespace internal

using internal::M;

void Reset() {
  internal::Machine& m = M();
  internal::BlankScreen();
  std::memcpy(m.lastCaptured.data(), m.video, platform::kVideoBytes);
  m.cursor = Cursor{};
  m.equipment = internal::kColourEquipment;
  m.freeMemory = internal::kDefaultFreeMemory;
  m.freeBytes.fill(-1);
  m.recordCommandsOnly = false;
  m.keepSnapshots = true;
  m.events = Events{};
  m.snapshots.clear();
  m.script.clear();
  m.now = 0;
  m.lastKeyTaken = 0;
  m.idleWithoutKeys = 0;
  m.watcher = nullptr;
  internal::InstallHooks();
}

void SetEquipmentWord(uint16_t word) {
  M().equipment = word;
}
void SetFreeMemory(int32_t bytes) {
  M().freeMemory = bytes;
}
void SetDrives(std::string_view map) {
  platform::host::SetDriveMap(map);
}

void SetFreeBytes(char drive, int32_t bytes) {
  char upper = drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 'a' + 'A') : drive;
  if (upper < 'A' || upper > 'Z') return;
  M().freeBytes[upper - 'A'] = bytes < 0 ? -1 : bytes;
}

void KeepSnapshots(bool keep) {
  M().keepSnapshots = keep;
}

void SetWatcher(Watcher watcher) {
  M().watcher = std::move(watcher);
}

void SetRecordCommandsOnly(bool recordOnly) {
  M().recordCommandsOnly = recordOnly;
}
const Events& Recorded() {
  return M().events;
}

}  // namespace headless

namespace platform {

using headless::internal::M;
using headless::internal::Send;

bool OpenConsole() {
  return true;
}
void CloseConsole() {}

uint16_t EquipmentWord() {
  return M().equipment;
}

void SetTextMode() {
  auto& m = M();
  bool mono = (m.equipment & 0x30) == 0x30;
  m.events.videoMode = mono ? 7 : 3;
  Send(headless::internal::kModeRecord, {headless::internal::EncodeNumber(m.events.videoMode)});
  // A mode set clears the screen and puts the cursor home in the adapter's default shape.
  headless::internal::BlankScreen();
  m.cursor = headless::Cursor{};
  if (mono) {
    m.cursor.startLine = 11;
    m.cursor.endLine = 12;
  }
}

int VideoMode() {
  return M().events.videoMode;
}

void SelectBlink(bool blink) {
  M().events.blink = blink;
  Send(headless::internal::kBlinkRecord, {headless::internal::EncodeNumber(blink ? 1 : 0)});
}

void Tone(int hz, int ticks) {
  (void)hz;
  (void)ticks;
  M().events.beeps++;
  Send(headless::internal::kBeepRecord, {});
}

}  // namespace platform
