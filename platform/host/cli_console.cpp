// The console of a command-line tool (lzh, mkpackage): no full screen to take over. The video
// memory is an ordinary buffer nobody looks at, there are no keys, and the clock is real.
#include <time.h>

#include <array>

#include "platform/platform.h"

namespace platform {
namespace {

std::array<uint8_t, kVideoBytes> video{};

}  // namespace

bool OpenConsole() {
  return true;
}
void CloseConsole() {}

uint16_t EquipmentWord() {
  return 0x0020;
}  // colour display, 80x25
void SetTextMode() {}
int VideoMode() {
  return 3;
}
void SelectBlink(bool) {}
uint8_t* VideoMemory() {
  return video.data();
}
void Present() {}
void PresentProgress() {}
void SetCursorPos(int, int) {}
void ShowCursor(bool) {}
void SetCursorShape(int, int) {}

bool KeyAvailable() {
  return false;
}
uint16_t ReadKey() {
  return 0x011B;
}  // Esc: whatever waits for a key gives up

uint32_t Ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 1,193,182 / 65,536 ticks a second, as the PC's timer runs.
  uint64_t micros =
      static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  return static_cast<uint32_t>(micros * 1193182u / 65536u / 1000000u);
}

void Idle() {
  timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

void Tone(int, int) {}

}  // namespace platform
