// The screen: a near shadow of the 4,000-byte text page, copied to B800h (B000h in mode 7) with
// one far copy at each Present; on a CGA-class adapter without EGA or VGA every changed word
// waits for a horizontal retrace instead, to keep the screen free of snow.
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos::Regs;

uint8_t shadow[kVideoBytes];
uint8_t shown[kVideoBytes];  // what the adapter holds
bool snowChecked, snow, changed;
uint8_t shapeStart = 6, shapeEnd = 7;

Regs Video(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
  Regs r;
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  __int10(&r);
  return r;
}

uint16_t Segment() {
  return VideoMode() == 7 ? 0xB000 : 0xB800;
}

uint8_t InPort(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

void ReadBack() {
  dos::FarRead(Segment(), 0, shadow, kVideoBytes);
  std::memcpy(shown, shadow, kVideoBytes);
}

}  // namespace

uint16_t EquipmentWord() {
  Regs r;
  __int11(&r);
  return r.ax();
}

void SetTextMode() {
  bool mono = (EquipmentWord() & 0x30) == 0x30;
  Video(mono ? 7 : 3);
  shapeStart = mono ? 11 : 6;
  shapeEnd = mono ? 12 : 7;
  ReadBack();
  changed = true;
}

int VideoMode() {
  return Video(0x0F00).al() & 0x7F;
}

void SelectBlink(bool blink) {
  Video(0x1003, blink ? 1 : 0);
}

uint8_t* VideoMemory() {
  return shadow;
}

void PresentProgress() {
  Present();
}

void Present() {
  if (std::memcmp(shadow, shown, kVideoBytes) == 0) return;
  uint16_t segment = Segment();
  if (!snowChecked) {
    // EGA information: BL comes back unchanged when there is neither EGA nor VGA.
    snowChecked = true;
    snow = segment == 0xB800 && Video(0x1200, 0x10).bx() == 0x10;
  }
  if (!snow) {
    dos::FarWrite(segment, 0, shadow, kVideoBytes);
  } else {
    for (uint16_t at = 0; at < kVideoBytes; at = static_cast<uint16_t>(at + 2)) {
      uint16_t word = static_cast<uint16_t>(shadow[at] | shadow[at + 1] << 8);
      if (word == static_cast<uint16_t>(shown[at] | shown[at + 1] << 8)) continue;
      asm volatile("cli");
      while ((InPort(0x3DA) & 1) != 0) {
      }
      while ((InPort(0x3DA) & 1) == 0) {
      }
      dos::PokeW(segment, at, word);
      asm volatile("sti");
    }
  }
  std::memcpy(shown, shadow, kVideoBytes);
  changed = true;
  dos_impl::ScreenChanged();
}

void SetCursorPos(int row, int col) {
  Video(0x0200, 0, 0, static_cast<uint32_t>((row - 1) << 8 | (col - 1)));
}

void ShowCursor(bool visible) {
  // Bit 5 of the start line hides the cursor on every adapter.
  Video(0x0100, 0, visible ? uint32_t{shapeStart} << 8 | shapeEnd : 0x2000u);
}

void SetCursorShape(int startLine, int endLine) {
  shapeStart = static_cast<uint8_t>(startLine);
  shapeEnd = static_cast<uint8_t>(endLine);
  ShowCursor(true);
}

void dos_impl::RestoreScreen() {
  ReadBack();
}

}  // namespace platform
