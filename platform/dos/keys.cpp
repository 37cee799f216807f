// Keyboard (INT 16h), the BIOS tick counter and the speaker (PIT channel 2).
#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos::Regs;

void OutPort(uint16_t port, uint8_t v) {
  asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}
uint8_t InPort(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

void WaitForScreen() {
  Present();
  if (dos_impl::ScriptedKeys()) dos_impl::DumpScreen(false);
}

}  // namespace

bool KeyAvailable() {
  uint16_t key;
  if (dos_impl::ScriptedKeys()) return dos_impl::NextScriptedKey(key, false);
  Regs r;
  r.eax = 0x0100;
  __int16(&r);
  return (r.flags & 0x40) == 0;  // ZF set: no key
}

uint16_t ReadKey() {
  WaitForScreen();
  uint16_t key;
  if (dos_impl::ScriptedKeys()) {
    // The script ran out while the program still waits: end the run rather than hang it.
    if (!dos_impl::NextScriptedKey(key, true)) dos_impl::ScriptExhausted();
    return key;
  }
  Regs r;
  r.eax = 0;
  __int16(&r);
  return r.ax();
}

uint32_t Ticks() {
  if (dos_impl::ScriptedKeys()) return dos_impl::ScriptClock();
  // Read until two reads agree: the timer interrupt may change the words between the halves.
  for (;;) {
    uint16_t low = dos::PeekW(0x40, 0x6C), high = dos::PeekW(0x40, 0x6E);
    if (low == dos::PeekW(0x40, 0x6C)) return uint32_t{high} << 16 | low;
  }
}

void Idle() {
  WaitForScreen();
  if (dos_impl::ScriptedKeys()) return dos_impl::ScriptIdle();
  uint32_t start = Ticks();
  while (!KeyAvailable() && Ticks() == start) asm volatile("sti\n\thlt");
}

void Tone(int hz, int ticks) {
  if (hz <= 18 || dos_impl::ScriptedKeys()) return;  // a scripted run's clock stands still
  uint32_t divisor = 1193182u / static_cast<uint32_t>(hz);
  OutPort(0x43, 0xB6);
  OutPort(0x42, static_cast<uint8_t>(divisor));
  OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
  uint8_t gate = InPort(0x61);
  OutPort(0x61, gate | 3);
  // Whole ticks: wait for the first change, then as many more.
  uint32_t last = Ticks();
  for (int n = 0; n <= ticks;) {
    uint32_t now = Ticks();
    if (now != last) ++n, last = now;
    asm volatile("sti\n\thlt");
  }
  OutPort(0x61, gate & 0xFC);
}

}  // namespace platform
