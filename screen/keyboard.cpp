// Keyboard, clock, blink and disk-space services of the toolkit.
#include "screen/keys_internal.h"
#include "screen/primitives.h"

std::string KeyText(uint16_t biosKey) {
  char ascii = static_cast<char>(biosKey & 0xFF);
  // The low byte is the character; 0x4800 has none there, so the result is a zero and 0x48 = 72,
  // kScanUp.
  if (ascii != '\0') return std::string(1, ascii);
  return std::string{'\0', static_cast<char>(biosKey >> 8)};
}

void SetBlinking(int mode) {
  platform::SelectBlink((mode & 1) != 0);
}

void FlushKeyboard() {
  while (platform::KeyAvailable()) platform::ReadKey();
}

void WaitTicks(int n) {
  // Counts changes of the tick counter; the first tick may be nearly over, so n = 1 can end almost
  // at once.
  for (int i = 0; i < n; ++i) {
    uint32_t seen = platform::Ticks();
    while (platform::Ticks() == seen) platform::Idle();
  }
}

int32_t FreeDiskBytes(int drive) {
  return platform::FreeBytes(drive);
}

uint16_t WaitKey() {
  return platform::ReadKey();
}

bool PauseOrKey(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    uint32_t seen = platform::Ticks();
    while (platform::Ticks() == seen) {
      if (platform::KeyAvailable()) {
        // Taking the key keeps it from answering the next WaitKey.
        platform::ReadKey();
        return true;
      }
      platform::Idle();
    }
  }
  return false;
}
