// What the decoders share: the sliding window they write into, and the one signature each
// decoder has. Decode() in decode_dispatch.cpp picks the decoder and owns the memory.
#pragma once

#include <cstdint>
#include <cstring>

#include "lzh/bit_reader.h"
#include "lzh/codec.h"
#include "lzh/crc16.h"
#include "lzh/io.h"

namespace lzh {

// Where registers are 64 bits wide a match is copied in pieces of this many bytes, the last of
// which may run past its end; the real-mode DOS build copies byte by byte (0 here).
constexpr uint32_t kCopyPiece = sizeof(void*) >= 8 ? 16 : 0;

// The dictionary doubles as the output buffer: a full window goes to the sink (and the CRC) in
// one piece, so no decoder holds more than twice its window. It stops the decoder at exactly the
// stated size: Left() is what may still come out, and a write error sets it to 0. Like the
// BitReader, it is copied into a local variable by a decoder that runs long.
class OutputWindow {
 public:
  // ring holds size bytes (a power of two, at least the method's window) and kCopyPiece bytes
  // past them; output starts at ring index start. A preset ring holds the method's initial
  // dictionary. Otherwise nothing in it is cleared, and a match that reaches back before the
  // first byte repeats spaces, as a ring filled with spaces would: a member then touches no
  // more of the ring than it writes.
  OutputWindow(uint8_t* ring, uint32_t size, uint32_t window, uint32_t start, bool preset,
               ByteSink& sink, FileSize total)
      : ring_(ring),
        size_(size),
        mask_(size - 1),
        pos_(start),
        flushed_(start),
        sink_(&sink),
        left_(total),
        total_(total),
        blankStart_(!preset),
        // The bytes a piece writes past a match are dead when no match can reach them any more:
        // the ring is larger than the window, or the output never comes round to them.
        inPieces_(kCopyPiece > 0 && (size - window >= kCopyPiece ||
                                     (!preset && start + total + kCopyPiece <= size))) {}

  FileSize Left() const { return left_; }
  uint32_t Position() const { return pos_; }
  uint32_t Mask() const { return mask_; }

  void Put(uint8_t byte) {
    ring_[pos_] = byte;
    --left_;
    if (++pos_ == size_) Flush();
  }

  // Repeats length bytes that start distance bytes back; distance 0 means a whole ring back.
  // Overlapping copies repeat the bytes just written, as the format wants. A match that runs
  // past the stated size stops at it, as in the LHA family's decoders: the CRC then decides
  // whether the member is sound (some encoders end a member on such a match).
  void Copy(uint32_t distance, uint32_t length) {
    if (length > left_) length = static_cast<uint32_t>(left_);
    if (blankStart_ && distance > total_ - left_) return CopyFromBlank(distance, length);
    uint32_t from = (pos_ - distance) & mask_;
    left_ -= length;
    if (pos_ + length < size_ && from + length <= size_) {
      uint8_t* to = ring_ + pos_;
      const uint8_t* src = ring_ + from;
      if (inPieces_ && distance >= kCopyPiece) {
        // Each piece reads only bytes that are final: they lie at least a piece behind.
        for (uint32_t i = 0; i < length; i += kCopyPiece) std::memcpy(to + i, src + i, kCopyPiece);
      } else if (from + length <= pos_ || pos_ + length <= from) {
        std::memcpy(to, src, length);
      } else {
        for (uint32_t i = 0; i < length; ++i) to[i] = src[i];
      }
      pos_ += length;
      return;
    }
    while (length-- > 0) {
      ring_[pos_] = ring_[from];
      from = (from + 1) & mask_;
      if (++pos_ == size_) Flush();
    }
  }

  // Sends what is still in the window; false if any write failed.
  bool Finish() {
    Flush();
    return !failed_;
  }
  uint16_t Crc() const { return crc_; }

 private:
  // A match near the start, some of whose bytes come from before the first.
  void CopyFromBlank(uint32_t distance, uint32_t length) {
    while (length-- > 0) Put(distance > total_ - left_ ? ' ' : ring_[(pos_ - distance) & mask_]);
  }

  void Flush() {
    uint32_t count = pos_ - flushed_;
    if (count > 0 && !failed_) {
      crc_ = Crc16(crc_, ring_ + flushed_, count);
      if (!sink_->Write(ring_ + flushed_, count)) {
        failed_ = true;
        left_ = 0;
      }
    }
    if (pos_ == size_) pos_ = 0;
    flushed_ = pos_;
  }

  uint8_t* ring_;
  uint32_t size_;
  uint32_t mask_;
  uint32_t pos_;
  uint32_t flushed_;
  ByteSink* sink_;
  FileSize left_;
  FileSize total_;
  bool blankStart_;
  bool inPieces_;
  uint16_t crc_ = 0;
  bool failed_ = false;
};

// Each decoder runs until out.Left() is 0 and returns kOk, or stops at the first fault:
// kCorrupt for a stream that cannot be right, kTruncated when it has consumed bits past the end
// of the packed data (Fault() below tells the two apart). windowBits is the method's window.
using DecoderFn = DecodeStatus (*)(BitReader& in, OutputWindow& out, unsigned windowBits);

DecodeStatus DecodeLh1(BitReader& in, OutputWindow& out, unsigned windowBits);
DecodeStatus DecodeLh5(BitReader& in, OutputWindow& out, unsigned windowBits);  // -lh4- to -lh7-
DecodeStatus DecodeLzs(BitReader& in, OutputWindow& out, unsigned windowBits);
DecodeStatus DecodeLz5(BitReader& in, OutputWindow& out, unsigned windowBits);

// LArc's -lz5- starts from a dictionary of byte patterns rather than spaces; ring has 4 KB.
void FillLz5Dictionary(uint8_t* ring);

// A garbled code near the end of the data is most likely the zero bits read past it.
inline DecodeStatus Fault(const BitReader& in) {
  return in.Overrun() ? DecodeStatus::kTruncated : DecodeStatus::kCorrupt;
}

}  // namespace lzh
