#include "platform/host/keys_decoder.h"

#include "platform/host/keys_bios.h"
#include "platform/host/term_cp437.h"

namespace platform::host {
namespace {

// The keys that terminals send as sequences, with their BIOS scan codes alone and with Shift,
// Ctrl and Alt (ASCII 0 in every case). 0 = the BIOS has no code of its own for that
// combination, and the plain key is given.
enum Extended : uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kNoKey
};

struct Scans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr Scans kScans[] = {
    {0x48, 0, 0x8D, 0x98},    {0x50, 0, 0x91, 0xA0},    {0x4D, 0, 0x74, 0x9D},
    {0x4B, 0, 0x73, 0x9B},    {0x47, 0, 0x77, 0x97},    {0x4F, 0, 0x75, 0x9F},
    {0x49, 0, 0x84, 0x99},    {0x51, 0, 0x76, 0xA1},    {0x52, 0, 0x92, 0xA2},
    {0x53, 0, 0x93, 0xA3},    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B},
    {0x86, 0x88, 0x8A, 0x8C},
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

uint16_t ExtendedKey(Extended key, int modifier) {
  if (key == kNoKey) return 0;
  int bits = modifier > 1 ? modifier - 1 : 0;
  const Scans& s = kScans[key];
  uint8_t scan = s.plain;
  if ((bits & kCtrl) && s.ctrl)
    scan = s.ctrl;
  else if ((bits & (kAlt | kMeta)) && s.alt)
    scan = s.alt;
  else if ((bits & kShift) && s.shift)
    scan = s.shift;
  return static_cast<uint16_t>(scan << 8);
}

// The letter that ends "ESC [ A", "ESC O A" and their kin.
Extended LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return kNoKey;
  }
}

// The number of "ESC [ n ~": the VT220 editing keys and function keys. Home and End have two
// numbers each (1 and 4 from the VT220 and tmux, 7 and 8 from rxvt).
Extended TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
      return kF1;
    case 12:
      return kF2;
    case 13:
      return kF3;
    case 14:
      return kF4;
    case 15:
      return kF5;
    case 17:
      return kF6;
    case 18:
      return kF7;
    case 19:
      return kF8;
    case 20:
      return kF9;
    case 21:
      return kF10;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return kNoKey;
  }
}

// Alt with a typing key: the scan code alone, as the enhanced keyboard BIOS reports it; the
// top row has codes of its own.
uint16_t AltKey(uint8_t c) {
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  if (c == 0x7F) return 0x0E00;
  return static_cast<uint16_t>(BiosKeyOf(c) & 0xFF00);
}

// The keypad in application mode ("ESC O p" is 0 ... "ESC O y" is 9).
uint16_t KeypadKey(uint8_t final) {
  if (final == 'M') return kBiosEnter;
  if (final == 'I') return kBiosTab;
  if (final == 'X') return BiosKeyOf('=');
  if (final >= 'j' && final <= 'y')
    return BiosKeyOf(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  return 0;
}

bool OnlyDigits(const uint8_t* bytes, int count) {
  if (count == 0) return false;
  for (int i = 0; i < count; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  return true;
}

bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsParameter(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

}  // namespace

// 0 stands for "no key" (an unknown sequence); no key of the BIOS is 0 but Ctrl-Break, which
// no terminal sends.
void KeyDecoder::Emit(uint16_t key) {
  if (key != 0 && keys_.size() < kMaxKeys) keys_.push_back(key);
}

bool KeyDecoder::Next(uint16_t& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::Push(uint8_t byte, uint32_t nowMs) {
  if (state_ != kGround && nowMs - last_ >= kEscapeTimeoutMs) Timeout(nowMs);
  last_ = nowMs;
  Feed(byte);
}

void KeyDecoder::Timeout(uint32_t nowMs) {
  if (state_ == kGround || nowMs - last_ < kEscapeTimeoutMs) return;
  // Esc alone, or Esc and one more key typed together, which is how Alt reaches a terminal.
  if (state_ == kEscape)
    Emit(kBiosEsc);
  else if (state_ == kCsi && paramCount_ == 0)
    Emit(AltKey('['));
  else if (state_ == kSs3 && paramCount_ == 0)
    Emit(AltKey('O'));
  // Anything longer was a sequence cut short: dropped.
  state_ = kGround;
}

void KeyDecoder::Feed(uint8_t b) {
  for (;;) {
    switch (state_) {
      case kGround:
        if (b == 0x1B) {
          state_ = kEscape;
        } else if (b < 0x80) {
          Emit(BiosKeyOf(b));
        } else if (b >= 0xC2 && b <= 0xF4) {
          utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
          utf8Min_ = b >= 0xF0 ? 0x10000 : b >= 0xE0 ? 0x800 : 0x80;
          codePoint_ = b & (0x3F >> utf8Left_);
          state_ = kUtf8;
        }
        // Other bytes from 0x80 up cannot start a UTF-8 character: dropped.
        return;
      case kEscape:
        paramCount_ = 0;
        if (b == '[') {
          state_ = kCsi;
        } else if (b == 'O') {
          state_ = kSs3;
        } else if (b == 0x1B) {
          Emit(kBiosEsc);  // the first Esc stood alone; the second may start a sequence
        } else if (b >= 0x20 && b <= 0x7F) {
          Emit(AltKey(b));
          state_ = kGround;
        } else {
          Emit(kBiosEsc);
          state_ = kGround;
          continue;
        }
        return;
      case kCsi:
      case kSs3:
        if (state_ == kCsi && paramCount_ == 0 && b == '[') {
          state_ = kLinuxFunction;  // "ESC [ [ A": F1 on the Linux console
          return;
        }
        if (b == '$' && state_ == kCsi && OnlyDigits(params_, paramCount_)) {
          // rxvt ends Shift with an editing key ("ESC [ 3 $") on what is elsewhere an
          // intermediate byte.
          FinishCsi(b);
          state_ = kGround;
          return;
        }
        if (IsParameter(b)) {
          if (paramCount_ == kMaxParams)
            state_ = kDiscard;
          else
            params_[paramCount_++] = b;
          return;
        }
        if (IsFinal(b)) {
          if (state_ == kCsi)
            FinishCsi(b);
          else
            FinishSs3(b);
          state_ = kGround;
          return;
        }
        // A control byte or a non-ASCII one cuts the sequence short.
        state_ = kGround;
        continue;
      case kLinuxFunction:
        state_ = kGround;
        if (b >= 'A' && b <= 'E') {
          Emit(ExtendedKey(static_cast<Extended>(kF1 + (b - 'A')), 1));
          return;
        }
        if (IsFinal(b)) return;
        continue;
      case kDiscard:
        if (IsParameter(b)) return;
        state_ = kGround;
        if (IsFinal(b)) return;
        continue;
      case kUtf8:
        if ((b & 0xC0) != 0x80) {
          state_ = kGround;  // a character cut short
          continue;
        }
        codePoint_ = codePoint_ << 6 | (b & 0x3F);
        if (--utf8Left_ == 0) {
          state_ = kGround;
          FinishUtf8();
        }
        return;
    }
  }
}

void KeyDecoder::FinishCsi(uint8_t final) {
  // Numbers separated by ';'; a private marker ("ESC [ ?", "ESC [ <" for mouse reports) or an
  // intermediate byte belongs to replies and reports that are no keys.
  int numbers[2] = {0, 0};
  int count = 0;
  bool hasDigits = false;
  for (int i = 0; i < paramCount_; ++i) {
    uint8_t p = params_[i];
    if (p >= '0' && p <= '9') {
      if (count < 2 && numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (p - '0');
      hasDigits = true;
    } else if (p == ';') {
      ++count;
    } else {
      return;
    }
  }
  if (hasDigits || count > 0) ++count;
  int modifier = count >= 2 ? numbers[1] : 1;
  switch (final) {
    case '~':
      Emit(ExtendedKey(TildeKey(numbers[0]), modifier));
      return;
    // rxvt marks Shift and Ctrl in the final byte instead of a parameter.
    case '$':
      Emit(ExtendedKey(TildeKey(numbers[0]), 1 + kShift));
      return;
    case '^':
      Emit(ExtendedKey(TildeKey(numbers[0]), 1 + kCtrl));
      return;
    case '@':
      Emit(ExtendedKey(TildeKey(numbers[0]), 1 + kCtrl + kShift));
      return;
    case 'Z':
      Emit(kBiosShiftTab);
      return;
    default:
      Emit(ExtendedKey(LetterKey(final), modifier));
      return;
  }
}

void KeyDecoder::FinishSs3(uint8_t final) {
  // Old xterms put a modifier digit between "ESC O" and the letter ("ESC O 5 P").
  int modifier = 1;
  for (int i = 0; i < paramCount_; ++i) {
    uint8_t p = params_[i];
    if (p >= '0' && p <= '9')
      modifier = p - '0';
    else if (p != ';')
      return;
  }
  Extended key = LetterKey(final);
  if (key != kNoKey) {
    Emit(ExtendedKey(key, modifier));
  } else if (uint16_t keypad = KeypadKey(final)) {
    Emit(keypad);
  }
}

void KeyDecoder::FinishUtf8() {
  uint32_t c = codePoint_;
  if (c < utf8Min_ || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return;
  // A character of the code page arrives as DOS gives a character typed with Alt and the
  // number pad: the byte, with scan code 0.
  int byte = Cp437FromUnicode(c);
  if (byte > 0) Emit(static_cast<uint16_t>(byte));
}

}  // namespace platform::host
