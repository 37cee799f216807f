// The packed data of one member as a bit stream, most significant bit first, shared by every
// decoder. It never reads more than the member's packed size from the source.
#pragma once

#include <cstdint>

#include "lzh/io.h"

namespace lzh {

class BitReader {
 public:
  // buffer holds what has been read ahead from the source; the caller owns it.
  BitReader(ByteSource& source, FileSize packedSize, uint8_t* buffer, uint32_t bufferSize)
      : source_(source), left_(packedSize), buffer_(buffer), bufferSize_(bufferSize) {}

  // The next n bits (1 to 16) without consuming them.
  uint32_t Peek(unsigned n) {
    if (count_ < n) Fill();
    return bits_ >> (32 - n);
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
      int32_t got = source_.Read(buffer_, want);
      if (got <= 0) {
        failed_ = got < 0;
        return false;
      }
      left_ -= static_cast<uint32_t>(got);
    }
    return true;
  }

 private:
  void Fill() {
    while (count_ <= 24) {
      if (next_ == end_ && !Refill()) {
        if (padBits_ < 0x10000000u) padBits_ += 8;
      } else {
        bits_ |= static_cast<uint32_t>(*next_++) << (24 - count_);
      }
      count_ += 8;
    }
  }

  bool Refill() {
    if (left_ == 0) return false;
    uint32_t want = left_ < bufferSize_ ? static_cast<uint32_t>(left_) : bufferSize_;
    int32_t got = source_.Read(buffer_, want);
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

  ByteSource& source_;
  FileSize left_;  // packed bytes not yet read from the source
  uint8_t* buffer_;
  uint32_t bufferSize_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint32_t bits_ = 0;  // the next bits, left-aligned
  unsigned count_ = 0;
  uint32_t padBits_ = 0;
  bool failed_ = false;
};

}  // namespace lzh
