// Keys and the clock on the terminal: bytes read from standard input go through the key
// decoder; waits sleep in poll() until input or the next tick of the PC clock, so a waiting
// program uses no CPU.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/term_state.h"

namespace platform::host {
namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const int64_t startNs = MonotonicNs();

// The PC's timer runs at 1,193,182 Hz and the BIOS counts one tick per 65,536 of its periods.
constexpr int64_t kTimerHz = 1193182, kTimerDivisor = 65536;

uint32_t TicksAt(int64_t ns) {
  int64_t elapsed = ns - startNs;
  int64_t seconds = elapsed / 1000000000, rest = elapsed % 1000000000;
  return static_cast<uint32_t>((seconds * kTimerHz + rest * kTimerHz / 1000000000) / kTimerDivisor);
}

// Milliseconds from now until the tick counter next changes, at least 1.
int MsToNextTick(int64_t ns) {
  int64_t periods = (static_cast<int64_t>(TicksAt(ns)) + 1) * kTimerDivisor;
  int64_t nextNs =
      startNs + periods / kTimerHz * 1000000000 + periods % kTimerHz * 1000000000 / kTimerHz;
  int64_t ms = (nextNs - ns + 999999) / 1000000;
  return ms < 1 ? 1 : static_cast<int>(ms);
}

[[noreturn]] void TerminalLost() {
  // Hung up or closed: no key can come any more, so waiting would never end.
  SetError(kDeviceIoError);
  Fail("the terminal has gone away");
}

// Waits up to timeoutMs (-1 = no limit) for input and feeds what arrived to the decoder.
void Pump(int timeoutMs) {
  Terminal& t = Term();
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&in, 1, timeoutMs);
  if (ready > 0) {
    if (in.revents & POLLIN) {
      uint8_t buffer[256];
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) TerminalLost();
      uint32_t now = NowMs();
      for (ssize_t i = 0; i < n; ++i) t.decoder.Push(buffer[i], now);
    } else if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      TerminalLost();
    }
  }
  t.decoder.Timeout(NowMs());
}

// How long a wait for a key may sleep: until the decoder must settle a lone Esc, or for ever.
int KeyWaitMs() {
  const KeyDecoder& d = Term().decoder;
  if (!d.Waiting()) return -1;
  auto left = static_cast<int32_t>(d.Deadline() - NowMs());
  return left < 0 ? 0 : left;
}

}  // namespace

uint32_t NowMs() {
  return static_cast<uint32_t>(MonotonicNs() / 1000000);
}

}  // namespace platform::host

namespace platform {

using namespace host;

// Keys typed while the terminal is too small to show the screen wait until it shows it again.
bool KeyAvailable() {
  Pump(0);
  Present();
  return !Term().tooSmall && Term().decoder.Ready() > 0;
}

uint16_t ReadKey() {
  uint16_t key = 0;
  for (;;) {
    Present();  // also where a terminal of the right size again ends the wait of the keys
    if (!Term().tooSmall && Term().decoder.Next(key)) return key;
    Pump(KeyWaitMs());
  }
}

uint32_t Ticks() {
  return TicksAt(MonotonicNs());
}

// Keys already decoded do not end the sleep: a pause that keys typed ahead should not cut
// short (WaitTicks) would otherwise spin.
void Idle() {
  Present();
  int timeout = MsToNextTick(MonotonicNs());
  int keyWait = KeyWaitMs();
  if (keyWait >= 0 && keyWait < timeout) timeout = keyWait;
  Pump(timeout);
}

}  // namespace platform
