// Terminal input bytes to PC keys. A pure decoder: it is given each byte with the time it was
// read and answers BIOS key words, so every escape sequence, alias and timing case is tested
// and fuzzed without a terminal.
//
// It knows the sequences of xterm (and the terminals that copy it), tmux, rxvt and the Linux
// console. An escape byte alone is the Esc key only when nothing follows it within
// kEscapeTimeoutMs: terminals send a whole sequence in one write, a person cannot type that
// fast. Unknown sequences are swallowed whole rather than typed as letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform::host {

class KeyDecoder {
 public:
  static constexpr uint32_t kEscapeTimeoutMs = 50;
  // Keys decoded but not yet taken; past this the newest are dropped, as a full BIOS keyboard
  // buffer drops them.
  static constexpr size_t kMaxKeys = 256;

  // One byte from the terminal with the time it was read, in milliseconds from any origin
  // (the clock may wrap).
  void Push(uint8_t byte, uint32_t nowMs);
  // Settles a sequence left unfinished since kEscapeTimeoutMs before nowMs.
  void Timeout(uint32_t nowMs);
  // True while a started sequence waits for more bytes; Timeout settles it from Deadline() on.
  bool Waiting() const { return state_ != kGround; }
  uint32_t Deadline() const { return last_ + kEscapeTimeoutMs; }

  size_t Ready() const { return keys_.size(); }
  // Takes the oldest decoded key.
  bool Next(uint16_t& key);

 private:
  enum State : uint8_t { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kDiscard, kUtf8 };
  static constexpr int kMaxParams = 16;

  void Feed(uint8_t byte);
  void Emit(uint16_t key);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void FinishUtf8();

  State state_ = kGround;
  uint32_t last_ = 0;
  uint8_t params_[kMaxParams] = {};
  int paramCount_ = 0;
  uint32_t codePoint_ = 0;
  int utf8Left_ = 0;
  uint32_t utf8Min_ = 0;
  std::deque<uint16_t> keys_;
};

}  // namespace platform::host
