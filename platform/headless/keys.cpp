// The key script and the virtual clock. The clock moves only while the program waits (Idle,
// ReadKey), so pauses cost no real time and a run is the same on every machine.
#include "platform/headless/headless_internal.h"
#include "platform/host/keys_bios.h"

namespace headless {
namespace internal {

void KeysExhausted(std::string_view where) {
  std::string message = "headless: the key script is exhausted and the program still waits (";
  message += where;
  message += ")\n";
  platform::WriteErr(message);
  platform::Exit(kKeysExhausted);
}

}  // namespace internal

using internal::M;

void PushKey(uint16_t biosKey, uint32_t delayTicks) {
  M().script.push_back({biosKey, delayTicks});
}

void PushText(std::string_view text, uint32_t delayTicks) {
  for (char c : text) PushKey(Ascii(c), delayTicks);
}

size_t KeysLeft() {
  return M().script.size();
}
uint16_t Ascii(char c) {
  return platform::host::BiosKeyOf(static_cast<uint8_t>(c));
}
uint32_t Now() {
  return M().now;
}

}  // namespace headless

namespace platform {

using headless::internal::M;

bool KeyAvailable() {
  auto& m = M();
  return !m.script.empty() && m.now - m.lastKeyTaken >= m.script.front().delay;
}

uint16_t ReadKey() {
  auto& m = M();
  headless::internal::CaptureIfChanged();
  if (m.script.empty() && m.watcher) m.watcher(headless::Moment::kKeyWait, {});
  if (m.script.empty()) headless::internal::KeysExhausted("ReadKey");
  uint32_t due = m.lastKeyTaken + m.script.front().delay;
  if (m.now - m.lastKeyTaken < m.script.front().delay) m.now = due;
  uint16_t key = m.script.front().key;
  m.script.pop_front();
  m.lastKeyTaken = m.now;
  m.idleWithoutKeys = 0;
  return key;
}

uint32_t Ticks() {
  return M().now;
}

// One tick per call, whether or not a key is waiting: a pause that keys do not end (WaitTicks
// with keys typed ahead) must still come to its end.
void Idle() {
  auto& m = M();
  headless::internal::CaptureIfChanged();
  m.now++;
  if (!m.script.empty()) {
    m.idleWithoutKeys = 0;
  } else if (++m.idleWithoutKeys > headless::kIdleLimitTicks) {
    headless::internal::KeysExhausted("Idle");
  }
}

}  // namespace platform
