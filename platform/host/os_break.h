// The handlers of the signals that break a program off, shared by the terminal console and the
// command-line tools. Internal to platform/host.
#pragma once

#include <csignal>
#include <string>

namespace platform::host {

// Installs the handlers (once; a signal ignored at start stays ignored).
void CatchBreaks();
// RemoveOnBreak and KeepOnBreak for a path resolved already.
bool RemoveHostOnBreak(const std::string& host);
void KeepHostOnBreak(const std::string& host);
// Set by the terminal console: puts the terminal back, async-signal-safe; called last.
extern void (*volatile breakRestore)();
// The process id of the child being waited for, 0 when there is none. Set while every signal
// is blocked (Spawn), so that no break comes between the start of a child and its record.
extern volatile sig_atomic_t runningChild;

}  // namespace platform::host
