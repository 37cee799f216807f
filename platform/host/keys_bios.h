// Key codes as the PC keyboard BIOS (interrupt 16h) reports them: scan code in the high byte,
// ASCII in the low byte. Shared by the terminal's key decoder and the headless key script, so a
// scripted 'a' and a typed 'a' are the same word.
#pragma once

#include <array>
#include <cstdint>

namespace platform::host {

// Scan codes of the US layout for the printable ASCII characters 0x20-0x7E; shifted characters
// share the scan code of their key ('!' is the key of '1').
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                        // ' ' to '/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // '0' to '9'
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                    // ':' to '@'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // 'A' to 'Z'
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                // '[' to '`'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // 'a' to 'z'
    0x1A, 0x2B, 0x1B, 0x29,                                            // '{' to '~'
};

constexpr uint16_t kBiosEnter = 0x1C0D, kBiosEsc = 0x011B, kBiosBackspace = 0x0E08;
constexpr uint16_t kBiosTab = 0x0F09, kBiosShiftTab = 0x0F00, kBiosCtrlEnter = 0x1C0A;

// The word the BIOS gives for a key that types the character c, with Ctrl for the control
// codes. Bytes 0x80-0xFF (typed on DOS with Alt and the number pad) come with scan code 0.
constexpr uint16_t BiosKeyOf(uint8_t c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return kBiosBackspace;  // whichever byte the terminal's Backspace sends
    case 0x09:
      return kBiosTab;
    case 0x0A:
      return kBiosCtrlEnter;
    case 0x0D:
      return kBiosEnter;
    case 0x1B:
      return kBiosEsc;
    case 0x00:
      return 0x0300;  // Ctrl-@ is Ctrl-2 on the PC
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    default:
      break;
  }
  if (c < 0x20) return static_cast<uint16_t>(kPrintableScan['A' - 0x20 + c - 1] << 8 | c);
  if (c < 0x7F) return static_cast<uint16_t>(kPrintableScan[c - 0x20] << 8 | c);
  return c;
}

}  // namespace platform::host
