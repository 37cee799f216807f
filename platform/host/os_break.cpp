// A program broken off by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) leaves nothing half-done
// behind: the child it waits for is stopped and waited for, the files it named are deleted, and
// the console is put back, before the signal ends it as it would have ended it without us.
// Everything in the handler is async-signal-safe: the paths are resolved when they are named.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/os_break.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform::host {

void (*volatile breakRestore)() = nullptr;
volatile sig_atomic_t runningChild = 0;

namespace {

// A list that only grows at its head, so that the handler always walks a whole one; a name
// taken back leaves its node for the next name that fits.
struct Slot {
  volatile sig_atomic_t used = 0;
  Slot* next = nullptr;
  size_t room = 0;
  char* path = nullptr;
};
Slot* volatile slots = nullptr;

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void Pause10ms() {
  timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// The child has two seconds to end on SIGTERM (lzh removes its own temporary file then), after
// that it is killed.
void StopChild(pid_t child) {
  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(child, &status, WNOHANG) != 0) return;
    Pause10ms();
  }
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

void OnBreak(int sig) {
  const int saved = errno;
  const pid_t child = static_cast<pid_t>(runningChild);
  if (child > 0) StopChild(child);
  runningChild = 0;
  for (Slot* slot = slots; slot != nullptr; slot = slot->next)
    if (slot->used) unlink(slot->path);
  if (breakRestore) breakRestore();
  errno = saved;
  // The handler was reset on entry (SA_RESETHAND): the signal now ends the process as it would
  // have without us, once this handler returns.
  raise(sig);
}

std::string HostPath(std::string_view path) {
  DosPath resolved;
  const int16_t code = LastError();
  const bool ok = Resolve(path, resolved);
  SetError(code);
  return ok ? resolved.host : std::string();
}

}  // namespace

void CatchBreaks() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (int sig : kBreakSignals) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = OnBreak;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(sig, nullptr, &previous);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (previous.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
  }
}

}  // namespace platform::host

namespace platform {

bool RemoveOnBreak(std::string_view path) {
  return host::RemoveHostOnBreak(host::HostPath(path));
}

void KeepOnBreak(std::string_view path) {
  host::KeepHostOnBreak(host::HostPath(path));
}

}  // namespace platform

namespace platform::host {

bool RemoveHostOnBreak(const std::string& host) {
  CatchBreaks();
  if (host.empty()) return false;
  Slot* slot = slots;
  while (slot != nullptr && (slot->used || slot->room <= host.size())) slot = slot->next;
  if (slot == nullptr) {
    slot = new Slot;
    slot->room = host.size() + 1;
    slot->path = new char[slot->room];
    slot->next = slots;
    slots = slot;
  }
  std::memcpy(slot->path, host.c_str(), host.size() + 1);
  slot->used = 1;
  return true;
}

void KeepHostOnBreak(const std::string& host) {
  for (Slot* slot = slots; slot != nullptr; slot = slot->next)
    if (slot->used && host == slot->path) slot->used = 0;
}

}  // namespace platform::host
