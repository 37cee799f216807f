// The state of the headless machine, shared by its files: screen, key script and clock,
// settings, recordings, and the report channel of a run in a child process.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace headless::internal {

struct ScriptedKey {
  uint16_t key;
  uint32_t delay;
};

struct Machine {
  // The video memory lives in a shared mapping, so that the parent of RunIsolated can still
  // read the screen of a child that it had to kill.
  uint8_t* video = nullptr;
  std::array<uint8_t, platform::kVideoBytes> lastCaptured{};
  Cursor cursor;
  uint16_t equipment = 0;
  int32_t freeMemory = 0;
  std::array<int32_t, 26> freeBytes{};
  bool recordCommandsOnly = false;
  bool keepSnapshots = true;
  Events events;
  std::vector<Snapshot> snapshots;
  std::deque<ScriptedKey> script;
  Watcher watcher;
  uint32_t now = 0;
  uint32_t lastKeyTaken = 0;  // the clock when the previous scripted key was taken
  uint32_t idleWithoutKeys = 0;
  int reportFd = -1;  // in a RunIsolated child: where records go
};

Machine& M();
void InstallHooks();
void BlankScreen();

// Appends a snapshot of the screen; CaptureIfChanged only when it differs from the last one.
void Capture();
void CaptureIfChanged();
std::string FormatText(const uint8_t* video);
std::string FormatAttrs(const uint8_t* video);

// Records sent from a RunIsolated child to its parent as they happen, so that a child cut off at
// the timeout still reports what it did.
enum Record : uint8_t {
  kSnapshotRecord = 'S',
  kCommandRecord = 'C',
  kStartRecord = 'P',
  kBeepRecord = 'B',
  kBlinkRecord = 'K',
  kModeRecord = 'V',
  kExitRecord = 'X',
};
void Send(Record kind, const std::vector<std::string>& fields);
std::string EncodeNumber(int64_t value);
int64_t DecodeNumber(std::string_view text);

// The waits end here when the key script has run dry.
[[noreturn]] void KeysExhausted(std::string_view where);

}  // namespace headless::internal
