// Test hooks for unattended runs (see dos_internal.h). The files are opened with plain DOS
// calls, outside the table CloseAll empties, so that they outlive the installer's own files.
#include "platform/dos/dos_internal.h"

namespace platform::dos_impl {
namespace {

using dos::Regs;

uint16_t keysFile, screenFile;
uint16_t keys[64];
uint16_t keysHeld, keysNext;
bool keysEnded, screenChanged;
// With a key script the clock is virtual, as on the headless platform: it moves one tick at each
// Idle and on to the next key's moment at ReadKey, so pauses cost no time and runs repeat
// exactly. Each key arrives a number of ticks after the previous one was taken (1 unless the
// script says otherwise with the pair 0000h, n), so that a screen that empties the keyboard
// before it asks still sees the answer typed after it.
uint32_t now, lastTaken, idleWithoutKeys;
uint16_t delay = 1;
constexpr uint32_t kIdleLimit = 1092;  // a minute of polling with the script used up

uint16_t OpenNamed(const char* variable, uint32_t function) {
  char name[130];
  if (!FindEnv(variable, name, sizeof name) || name[0] == 0) return 0;
  Regs r;
  r.eax = function;
  r.edx = reinterpret_cast<uint32_t>(name);
  return Dos(r) ? r.ax() : 0;
}

uint32_t Number(const char* variable) {
  char text[16];
  uint32_t n = 0;
  if (!FindEnv(variable, text, sizeof text)) return 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
    n = n * 10 + static_cast<uint32_t>(*p - '0');
  return n;
}

}  // namespace

// Only the full-screen program takes the hooks up (from OpenConsole): the archiver it runs
// inherits the environment, and must neither truncate the screen file under the installer's
// open handle nor hold memory of its own.
void OpenHooks() {
  {
    keysFile = OpenNamed("ZPKEYS", 0x3D00);
    screenFile = OpenNamed("ZPSCREEN", 0x3C00);
    // All memory but ZPLEAVE bytes held for the whole run, as resident programs would hold it.
    // A block of n paragraphs costs n + 1 (its arena header), which the request allows for.
    char leave[16];
    if (FindEnv("ZPLEAVE", leave, sizeof leave)) {
      uint32_t keep = Number("ZPLEAVE") >> 4;
      Regs r;
      r.eax = 0x4800;
      r.ebx = 0xFFFF;
      Dos(r);
      if (r.bx() > keep + 1) {
        r.ebx = r.bx() - keep - 1;
        r.eax = 0x4800;
        Dos(r);
      }
    }
  }
}

bool ScriptedKeys() {
  return keysFile != 0;
}

namespace {
bool FetchWord(uint16_t& word) {
  if (keysNext == keysHeld && !keysEnded) {
    Regs r;
    r.eax = 0x3F00;
    r.ebx = keysFile;
    r.ecx = sizeof keys;
    r.edx = reinterpret_cast<uint32_t>(keys);
    keysHeld = Dos(r) ? static_cast<uint16_t>(r.ax() / 2) : 0;
    keysNext = 0;
    keysEnded = keysHeld == 0;
  }
  if (keysNext == keysHeld) return false;
  word = keys[keysNext++];
  return true;
}

bool pending;
uint16_t pendingKey;
}  // namespace

bool NextScriptedKey(uint16_t& key, bool take) {
  while (!pending) {
    uint16_t word;
    if (!FetchWord(word)) return false;
    if (word != 0) {
      pending = true;
      pendingKey = word;
    } else if (FetchWord(word)) {
      delay = word;
    }
  }
  // A blocking read moves the clock on to the key's moment; a poll only asks whether it has come.
  if (now - lastTaken < delay) {
    if (!take) return false;
    now = lastTaken + delay;
  }
  key = pendingKey;
  if (take) {
    pending = false;
    lastTaken = now;
    delay = 1;
    idleWithoutKeys = 0;
  }
  return true;
}

uint32_t ScriptClock() {
  return now;
}

void ScriptIdle() {
  ++now;
  uint16_t key;
  if (!NextScriptedKey(key, false) && !pending && keysEnded && ++idleWithoutKeys > kIdleLimit)
    ScriptExhausted();
}

void ScriptExhausted() {
  CloseConsole();
  WriteErr("key script exhausted\n");
  CloseHooks();
  dos::Terminate(86);
}

void ScreenChanged() {
  screenChanged = true;
}

// Writes what the adapter holds (read back from video memory), what the user would see.
void DumpScreen(bool always) {
  if (screenFile == 0 || !(always || screenChanged)) return;
  screenChanged = false;
  static uint8_t page[kVideoBytes];
  dos::FarRead(VideoMode() == 7 ? 0xB000 : 0xB800, 0, page, kVideoBytes);
  Regs r;
  r.eax = 0x4000;
  r.ebx = screenFile;
  r.ecx = kVideoBytes;
  r.edx = reinterpret_cast<uint32_t>(page);
  Dos(r);
}

void CloseHooks() {
  for (uint16_t* handle : {&keysFile, &screenFile}) {
    if (*handle == 0) continue;
    Regs r;
    r.eax = 0x3E00;
    r.ebx = *handle;
    Dos(r);
    *handle = 0;
  }
}

}  // namespace platform::dos_impl
