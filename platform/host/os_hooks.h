// Seams inside the host implementation: the console half (terminal or headless) and the
// operating-system half (files, drives, processes) meet here, and the headless platform uses
// the overrides to stand in for the machine in tests. Not part of platform.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::host {

struct OsHooks {
  // Each override, when set, replaces the real service.
  int32_t (*freeMemory)() = nullptr;
  // Return a negative number to fall back to the real figure for that drive.
  int32_t (*freeBytes)(int drive) = nullptr;
  bool (*runCommand)(std::string_view line) = nullptr;
  bool (*startProgram)(std::string_view name) = nullptr;
  // Called by Exit and Fail after the files are closed, before the process ends.
  void (*beforeExit)(int status) = nullptr;
  // Called by RunCommand around each child program it runs to completion: with true just
  // before the child starts, with false once it has ended. The terminal console shows its
  // screen, lends the terminal to the child in its normal modes, then takes it back and
  // repaints whatever the child wrote over.
  void (*aroundChild)(bool starting) = nullptr;
  // Set by the terminal console beside aroundChild. When set, RunCommand gives a child whose
  // standard output or error would reach the terminal a pipe instead, passes on here whatever
  // arrives, and sets outputForwarded while the child runs: aroundChild(false) then needs to
  // repaint only when something arrived.
  void (*childOutput)(std::string_view bytes) = nullptr;
  bool outputForwarded = false;
  // Set by the terminal console beside childOutput: called once while a child whose output is
  // forwarded runs, when it has run for kChildSlowMs without ending, so that the console can
  // show a screen it held back at the child's start.
  void (*childSlow)() = nullptr;
  // Set by the consoles: a device that fails under a built-in command (COPY to PRN without a
  // printer) is reported on the screen and waits for a key, as DOS's critical-error handler
  // does, rather than into the command's redirected output (device_error.h). Unset, the text
  // goes to the command's output.
  void (*deviceError)(std::string_view text) = nullptr;
};

OsHooks& Hooks();
constexpr int kChildSlowMs = 40;

// Replaces the drive map (the form of DOS_DRIVES); the current drive becomes the first one
// listed, each drive at its root. Used at start-up and by tests.
bool SetDriveMap(std::string_view map);

}  // namespace platform::host
