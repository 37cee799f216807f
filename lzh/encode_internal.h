// Pieces of the -lh5-/-lh6-/-lh7- encoder: the bit writer, the Huffman code builder, the block
// coder that turns literals and matches into blocks, and the match finder. Only the
// encode_*.cpp files (and their tests) use it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lzh/io.h"

namespace lzh::encode {

constexpr int kNc = 510;  // literals 0-255, match lengths 3-256 as 256-509
constexpr int kNt = 19;   // code-length alphabet of the char table
constexpr int kCbit = 9;
constexpr int kTbit = 5;
constexpr int kMaxNp = 17;
constexpr int kMaxCodeLength = 16;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 256;
constexpr uint32_t kMaxBlockSymbols = 65535;  // the block size field is 16 bits and never 0

// What differs between -lh5-, -lh6- and -lh7-: the window and the position alphabet.
struct Shape {
  uint8_t dictBits;  // window = 1 << dictBits; the farthest match is that many bytes back
  uint8_t np;        // position codes 0 .. np-1
  uint8_t pbit;      // width of the position table's count field
};

// Packs bits most significant first and hands full buffers to the sink.
class BitWriter {
 public:
  explicit BitWriter(ByteSink& sink) : sink_(sink) {}

  // value < 2^count, count <= 16.
  void Put(uint32_t value, unsigned count) {
    Run run(*this);
    run.Put(value, count);
    run.Commit();
  }
  // Seven zero bits after the last code, then zero bits to the end of the byte, and everything
  // out. The spare bits are the LHA family's habit, and decoders that look ahead of the last
  // code rely on them: jlha drops the final symbols of a stream that ends on a byte's last bit.
  void Finish();
  bool failed() const { return failed_; }
  uint32_t bytesWritten() const { return written_ + used_; }  // after Finish

  // The writer's state in locals for a long series of Put: stores through the byte pointer
  // cannot then be taken to change it. Commit before using the writer again.
  class Run {
   public:
    explicit Run(BitWriter& w) : w_(w), acc_(w.acc_), bits_(w.bits_), used_(w.used_) {}
    void Put(uint32_t value, unsigned count) {
      acc_ = (acc_ << count) | value;
      bits_ += count;
      if (bits_ >= 16) {
        bits_ -= 16;
        w_.buffer_[used_] = static_cast<uint8_t>(acc_ >> (bits_ + 8));
        w_.buffer_[used_ + 1] = static_cast<uint8_t>(acc_ >> bits_);
        used_ += 2;
        if (used_ >= sizeof w_.buffer_ - 1) {
          Commit();
          w_.Drain();
          used_ = 0;
        }
      }
    }
    void Commit() {
      w_.acc_ = acc_;
      w_.bits_ = bits_;
      w_.used_ = used_;
    }

   private:
    BitWriter& w_;
    uint32_t acc_;
    unsigned bits_;  // fewer than 16 pending
    uint32_t used_;
  };

 private:
  void Drain();

  ByteSink& sink_;
  uint32_t acc_ = 0;
  unsigned bits_ = 0;
  uint32_t used_ = 0;
  uint32_t written_ = 0;
  bool failed_ = false;
  uint8_t buffer_[8192];
};

constexpr uint32_t kGolden = 2654435761u;  // multiplicative hashing

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The next four bytes, first byte lowest, so that the three-byte key is a mask of it.
inline uint32_t Key4(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint32_t Key3(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// How far m and current agree, from length up to maxLength. Four bytes at a time; on a
// little-endian machine the lowest differing bit of the two words says which byte differs.
inline uint32_t Extend(const uint8_t* m, const uint8_t* current, uint32_t length,
                       uint32_t maxLength) {
  while (length + 4 <= maxLength) {
    uint32_t diff = Load32(m + length) ^ Load32(current + length);
    if (diff) {
      if constexpr (std::endian::native == std::endian::little) {
        return length + static_cast<uint32_t>(std::countr_zero(diff)) / 8;
      }
      break;
    }
    length += 4;
  }
  while (length < maxLength && m[length] == current[length]) ++length;
  return length;
}

inline constexpr auto kBitLength = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 1; i < 256; ++i) t[i] = static_cast<uint8_t>(t[i / 2] + 1);
  return t;
}();

// Position code of distance - 1 (< 65536): 0, 1, or the bit length of the value.
inline uint32_t PositionCode(uint32_t value) {
  return value < 256 ? kBitLength[value] : 8u + kBitLength[value >> 8];
}

// Code lengths of at most maxLength bits for freq[0..count). Returns how many symbols occur;
// when fewer than two do, every length is 0 (the table is then sent in its single-code form).
int BuildCodeLengths(const uint32_t* freq, int count, int maxLength, uint8_t* lengths);

// Canonical codes from lengths: shorter codes first, equal lengths in symbol order.
void BuildCodes(const uint8_t* lengths, int count, uint16_t* codes);

// log2(x) in 1/256 bit for x >= 1, from Log2Table(); the block splitter estimates costs with
// it. Larger values are scaled into the table, which loses under 1/2000 of a bit.
constexpr uint32_t kLog2Table = 4096;
const uint16_t* Log2Table();
inline uint32_t Log2Fixed(const uint16_t* table, uint32_t x) {
  uint32_t scale = 0;
  while (x >= kLog2Table) x >>= 1, scale += 256;
  return table[x] + scale;
}

// Collects the parse as symbols, decides where blocks end and writes them.
class BlockCoder {
 public:
  // capacity: symbols to hold before the first flush (at most kMaxBlockSymbols); a small
  // input needs small buffers.
  BlockCoder(const Shape& shape, BitWriter& out, uint32_t capacity);

  void Literal(uint8_t byte) { Add(byte, 0); }
  // length kMinMatch..kMaxMatch, distance 1 .. 1 << dictBits.
  void Match(uint32_t length, uint32_t distance) {
    Add(static_cast<uint16_t>(length - kMinMatch + 256), static_cast<uint16_t>(distance - 1));
  }
  // Writes every pending symbol.
  void Finish();

  // Estimated bits of a literal or a match under the codes of the last block written (before
  // the first one, of what has been parsed so far); the parser weighs its choices with them.
  uint32_t LiteralBits(uint8_t byte) const { return cBits_[byte]; }
  uint32_t MatchBits(uint32_t length, uint32_t distance) const {
    return LengthBits(length) + DistanceBits(distance);
  }
  uint32_t AverageLiteralBits() const { return averageLiteral_; }
  uint32_t LengthBits(uint32_t length) const { return cBits_[length - kMinMatch + 256]; }
  uint32_t DistanceBits(uint32_t distance) const {
    uint32_t p = PositionCode(distance - 1);
    return pBits_[p] + (p > 1 ? p - 1 : 0);
  }

 private:
  static constexpr uint32_t kGranule = 2048;  // the splitter considers block ends every kGranule
  static constexpr uint32_t kGranules = (kMaxBlockSymbols + kGranule - 1) / kGranule;
  static constexpr int kBins = kNc + kMaxNp;

  // The symbol goes in with its counts in the histogram of its granule, which the splitter,
  // the block tables and the early prices all start from.
  void Add(uint16_t symbol, uint16_t position) {
    if (count_ % kGranule == 0) StartGranule();
    uint16_t* counts = &granuleCounts_[count_ / kGranule * kBins];
    ++counts[symbol];
    if (symbol >= 256) ++counts[kNc + PositionCode(position)];
    symbols_[count_] = {symbol, position};
    if (++count_ == capacity_) Grow();
    if (count_ == nextEstimate_) EstimateFromPending();
  }
  void StartGranule();
  void EstimateFromPending();
  void Grow();
  void Flush(bool last);
  uint32_t EstimateBits(uint32_t firstGranule, uint32_t endGranule) const;
  void WriteBlock(uint32_t firstGranule, uint32_t endGranule);
  void WriteTables(const uint8_t* cLen, const uint8_t* pLen, int usedC, int usedP,
                   const uint32_t* cFreq, const uint32_t* pFreq);
  void WritePtLengths(const uint8_t* lengths, int count, unsigned countBits, int special);
  void UpdateEstimates(const uint8_t* cLen, const uint8_t* pLen, int usedC, int usedP,
                       const uint32_t* cFreq, const uint32_t* pFreq);

  Shape shape_;
  BitWriter& out_;
  struct Symbol {
    uint16_t code;      // literal byte or 256 + length - kMinMatch
    uint16_t position;  // distance - 1 for matches
  };
  std::unique_ptr<Symbol[]> symbols_;
  uint32_t count_ = 0;
  uint32_t capacity_;
  std::vector<uint16_t> granuleCounts_;  // histogram of granule g at [g * kBins]
  std::vector<uint16_t> prefix_;         // histogram of granules [0, g) at [g * kBins]
  uint16_t used_[kBins];                 // the bins any pending symbol falls in, ascending
  int usedCount_ = 0;
  int usedMatchFrom_ = 0;  // used_[usedMatchFrom_...] are position bins
  uint8_t cBits_[kNc];
  uint8_t pBits_[kMaxNp];
  uint32_t averageLiteral_ = 8;
  static constexpr uint32_t kNoEstimate = UINT32_MAX;
  uint32_t nextEstimate_ = 256;  // until the first block is written
};

// The input window with hash chains over 4-byte prefixes and the latest 3-byte prefix.
// Positions count from the start of the input; the buffer keeps one window of history behind
// the current position and at least kMaxMatch bytes ahead of it until the input ends.
class MatchFinder {
 public:
  MatchFinder(const Shape& shape, ByteSource& source);

  // Reads the first part of the input and sizes the tables; false on a read error.
  bool Start();
  // Whether the whole input is in the buffer.
  bool ended() const { return ended_; }
  // Room kept ahead of the current position: a full match plus the one-byte-later match the
  // lazy parser looks at.
  static constexpr uint32_t kLookahead = kMaxMatch + 2;
  // Reads ahead when the look-ahead has run short; false on a read error.
  bool Fill(uint32_t position) {
    return ended_ || Available(position) >= kLookahead || Refill(position);
  }
  // Bytes available from position on.
  uint32_t Available(uint32_t position) const { return base_ + filled_ - position; }
  uint8_t At(uint32_t position) const { return buffer_[position - base_]; }
  // Longest match for position within chain candidates, nearest first; 0 when under
  // kMinMatch or not longer than shorter. Inserts position into the chains.
  uint32_t Find(uint32_t position, uint32_t chain, uint32_t nice, uint32_t& distance,
                uint32_t shorter = 0, const BlockCoder* prices = nullptr);
  // Inserts every position before end that is not inserted yet.
  void InsertUpTo(uint32_t end) {
    if (end <= inserted_) return;
    uint32_t from = inserted_;
    inserted_ = end;
    InsertRange(from, end);
  }
  // Leaves the positions before end out of the chains.
  void SkipTo(uint32_t end) { inserted_ = end; }

  uint32_t inputSize() const { return base_ + filled_; }
  uint16_t crc() const { return crc_; }

 private:
  bool Refill(uint32_t position);
  void InsertRange(uint32_t from, uint32_t end);

  ByteSource& source_;
  uint32_t dictSize_;
  uint32_t capacity_ = 0;
  uint32_t chainMask_ = 0;
  uint32_t hashShift_ = 0;
  uint32_t hash3Shift_ = 0;
  // Not cleared: the search never reads past the bytes that were read in.
  std::unique_ptr<uint8_t[]> buffer_;
  std::vector<uint32_t> head_;  // latest position + 1 per hash, 0 for none
  std::vector<uint32_t> head3_;
  std::vector<uint16_t> chain_;  // per position: how far back the previous one with its hash is
  uint32_t base_ = 0;            // input position of buffer_[0]
  uint32_t filled_ = 0;
  uint32_t inserted_ = 0;  // first position not yet in the chains
  bool ended_ = false;
  uint16_t crc_ = 0;
};

[[gnu::always_inline]] inline uint32_t MatchFinder::Find(uint32_t position, uint32_t chain,
                                                         uint32_t nice, uint32_t& distance,
                                                         uint32_t shorter,
                                                         const BlockCoder* prices) {
  InsertUpTo(position);
  inserted_ = position + 1;
  uint32_t maxLength = std::min(kMaxMatch, Available(position));
  if (maxLength < kMinMatch) return 0;
  const uint8_t* data = buffer_.get();
  uint32_t bias = base_ + 1;  // data + (candidate - bias) is the candidate's first byte
  const uint8_t* current = data + (position - base_);
  uint32_t key = maxLength >= 4 ? Key4(current) : Key3(current);
  uint32_t* slot = maxLength >= 4 ? &head_[(key * kGolden) >> hashShift_] : nullptr;
  uint32_t candidate = slot ? *slot : 0;
  const uint16_t* links = chain_.data();
  uint32_t mask = chainMask_;

  // Candidates are stored as position + 1; the window's far edge is position - dictSize_. The
  // chain is walked before this position joins it, so no link walked can have been reused.
  uint32_t edge = position > dictSize_ ? position - dictSize_ : 0;
  uint32_t best = shorter > 3 ? shorter : 3;
  if (best >= maxLength) chain = 0;
  if (nice > maxLength) nice = maxLength;
  uint32_t found = 0;
  for (; candidate > edge && chain > 0; --chain) {
    const uint8_t* m = data + (candidate - bias);
    uint32_t delta = links[(candidate - 1) & mask];
    candidate = delta ? candidate - delta : 0;
    // The two bytes that would make this candidate longer than the best decide most rejects.
    if (Load16(m + best - 1) != Load16(current + best - 1) || Load32(m) != key) continue;
    uint32_t length = Extend(m, current, 4, maxLength);
    if (length > best) {
      uint32_t d = static_cast<uint32_t>(current - m);
      // A little longer but much farther back can cost more than it saves.
      if (prices && found && length < 16 &&
          prices->MatchBits(length, d) >=
              prices->MatchBits(best, found) + (length - best) * prices->AverageLiteralBits())
        continue;
      best = length;
      found = d;
      if (length >= nice) break;
    }
  }
  if (slot) {
    uint32_t delta = *slot ? position + 1 - *slot : 0;
    chain_[position & mask] = static_cast<uint16_t>(delta <= 0xFFFF ? delta : 0);
    *slot = position + 1;
  }
  uint32_t& slot3 = head3_[((key & 0xFFFFFF) * kGolden) >> hash3Shift_];
  uint32_t nearest3 = slot3;
  slot3 = position + 1;
  if (found) {
    distance = found;
    return best;
  }
  if (shorter >= 3) return 0;
  // No match of four bytes: a three-byte one is only worth it close by, so the nearest will do.
  if (nearest3 > edge) {
    const uint8_t* m = data + (nearest3 - bias);
    if (m[0] == current[0] && m[1] == current[1] && m[2] == current[2]) {
      distance = static_cast<uint32_t>(current - m);
      return Extend(m, current, 3, maxLength);
    }
  }
  return 0;
}

}  // namespace lzh::encode
