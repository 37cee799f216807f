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

struct Setup {
  Setup() {
    keysFile = OpenNamed("ZPKEYS", 0x3D00);
    screenFile = OpenNamed("ZPSCREEN", 0x3C00);
    // Memory held for the whole run, as a resident program would hold it.
    uint32_t take = Number("ZPTAKE");
    if (take != 0) {
      Regs r;
      r.eax = 0x4800;
      r.ebx = (take + 15) >> 4;
      Dos(r);
    }
  }
} setup;

}  // namespace

bool ScriptedKeys() {
  return keysFile != 0;
}

bool NextScriptedKey(uint16_t& key, bool take) {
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
  key = keys[keysNext];
  if (take) ++keysNext;
  return true;
}

void ScreenChanged() {
  screenChanged = true;
}

// Writes the adapter's page itself (DS:DX = video segment:0), what the user would see.
void DumpScreen(bool always) {
  if (screenFile == 0 || !(always || screenChanged)) return;
  screenChanged = false;
  Regs r;
  r.eax = 0x4000;
  r.ebx = screenFile;
  r.ecx = kVideoBytes;
  r.edx = 0;
  r.ds = VideoMode() == 7 ? 0xB000 : 0xB800;
  r.es = dos::DataSegment();
  dos::Int21(r);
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
