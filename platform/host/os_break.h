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
// The process id of the child being waited for, 0 when there is none.
extern volatile sig_atomic_t runningChild;

// Holds the break signals back while alive, e.g. from the start of a child until runningChild
// names it: a break in between would remove the run's files while the child goes on making them.
class BreaksHeld {
 public:
  BreaksHeld();
  ~BreaksHeld();
  BreaksHeld(const BreaksHeld&) = delete;
  BreaksHeld& operator=(const BreaksHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace platform::host
