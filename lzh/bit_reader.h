// The packed data of one member as a bit stream, most significant bit first, shared by every
// decoder. It never reads more than the member's packed size from the source.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "lzh/io.h"

namespace lzh {

// Decoders keep a copy of their reader (and window) in a local variable while they run, and
// hand it back where they call out of line: a copy whose address is never taken lives in
// registers, where the one they were given must go to memory around every read and write.
class BitReader {
 public:
  // buffer holds what has been read ahead from the source; the caller owns it.
  BitReader(ByteSource& source, FileSize packedSize, uint8_t* buffer, uint32_t bufferSize)
      : source_(&source), left_(packedSize), buffer_(buffer), bufferSize_(bufferSize) {}

  // The next n bits (1 to 16) without consuming them.
  uint32_t Peek(unsigned n) {
    if (count_ < n) Fill();
    return static_cast<uint32_t>(bits_ >> (kWordBits - n));
  }
  // Consumes n bits (at most what the last Peek asked for).
  void Skip(unsigned n) {
    bits_ <<= n;
    count_ -= n;
  }
  // n from 1 to 16.
  uint32_t Read(unsigned n) {
    uint32_t value = Peek(n);
    Skip(n);
    return value;
  }

  // Past the end of the data the reader supplies zero bits, so a decoder runs on to its next check
  // instead of reading garbage; this tells whether any of them were consumed.
  bool Overrun() const { return padBits_ > count_; }
  bool ReadFailed() const { return failed_; }

  // Reads and drops whatever of the packed data has not been read yet, so that the source ends up
  // at the member's end. False on a read error or a short source.
  bool DrainRest() {
    while (left_ > 0) {
      uint32_t want = left_ < bufferSize_ ? static_cast<uint32_t>(left_) : bufferSize_;
      int32_t got = source_->Read(buffer_, want);
      if (got <= 0) {
        failed_ = got < 0;
        return false;
      }
      left_ -= static_cast<uint32_t>(got);
    }
    return true;
  }

 private:
  // Where registers are 64 bits wide the reader holds up to 63 bits and takes eight bytes at a
  // time; the real-mode DOS build, whose 64-bit shifts are long library calls, holds 32 bits
  // and takes a byte at a time.
  static constexpr bool kWide = sizeof(void*) >= 8;
  using Word = std::conditional_t<kWide, uint64_t, uint32_t>;
  static constexpr unsigned kWordBits = 8 * sizeof(Word);

  void Fill() {
    if constexpr (kWide) {
      if (end_ - next_ >= 8) {
        // The bits below count_ come in again from the same bytes: whatever the word holds
        // past the bytes counted here are those bytes' own bits, which the next fill ORs in
        // once more.
        uint64_t word;
        std::memcpy(&word, next_, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        bits_ |= word >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
        return;
      }
    }
    FillBytes();
  }

  void FillBytes() {
    while (count_ <= kWordBits - 8) {
      if (next_ == end_ && !Refill()) {
        if (padBits_ < 0x10000000u) padBits_ += 8;
      } else {
        bits_ |= static_cast<Word>(*next_++) << (kWordBits - 8 - count_);
      }
      count_ += 8;
    }
  }

  bool Refill() {
    if (left_ == 0) return false;
    uint32_t want = left_ < bufferSize_ ? static_cast<uint32_t>(left_) : bufferSize_;
    int32_t got = source_->Read(buffer_, want);
    if (got <= 0) {
      // The source ended before the stated packed size, or failed: both end the data here.
      failed_ = got < 0;
      left_ = 0;
      return false;
    }
    left_ -= static_cast<uint32_t>(got);
    next_ = buffer_;
    end_ = buffer_ + got;
    return true;
  }

  ByteSource* source_;
  FileSize left_;  // packed bytes not yet read from the source
  uint8_t* buffer_;
  uint32_t bufferSize_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  Word bits_ = 0;  // the next bits, left-aligned
  unsigned count_ = 0;
  uint32_t padBits_ = 0;
  bool failed_ = false;
};

}  // namespace lzh
