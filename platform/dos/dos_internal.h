// Shared pieces of the DOS platform: the error code, DOS error numbers mapped onto the
// installer's table, ASCIIZ copies of paths, and the test hooks that stand in for a keyboard and
// a screen camera when the programs run unattended in DOSBox.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/runtime/dos.h"
#include "platform/platform.h"

namespace platform::dos_impl {

// What a failed DOS call was doing; the same DOS error means different things for each.
enum class Use { kOpenRead, kCreate, kReadWrite, kDirectory, kStart, kOther };

// Records the error of a failed call (DOS error in AX, or the critical error that made the call
// fail) and returns false.
bool DosFailure(const dos::Regs& r, Use use);
bool Failure(int16_t code);

// A near ASCIIZ copy of a path (DOS paths are at most 127 characters with the drive).
struct CPath {
  char text[130];
  bool ok;
  explicit CPath(std::string_view path);
};

// INT 21h with DS = ES = our data segment; returns true when the carry flag is clear.
bool Dos(dos::Regs& r);

// The environment's value of a name, looked up in the environment segment of our PSP.
bool FindEnv(std::string_view name, char* out, uint16_t size);

// Test hooks, active only when the variables name files: ZPKEYS (keys as 16-bit BIOS codes,
// little-endian) feeds ReadKey and KeyAvailable; ZPSCREEN receives the 4,000 bytes of the
// screen each time the program waits for a key after the screen changed, and at exit; ZPLEAVE
// holds all memory but that many bytes from start-up on, as resident programs would.
void OpenHooks();
bool ScriptedKeys();
bool NextScriptedKey(uint16_t& key, bool take);
uint32_t ScriptClock();
void ScriptIdle();
[[noreturn]] void ScriptExhausted();
void DumpScreen(bool always);
void ScreenChanged();
void CloseHooks();
void FreeAllBlocks();
void RestoreScreen();

}  // namespace platform::dos_impl
