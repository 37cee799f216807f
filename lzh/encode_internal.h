// Pieces of the -lh5-/-lh6-/-lh7- encoder: the bit writer, the Huffman code builder and the
// block coder that turns literals and matches into blocks. Only the encode_*.cpp files (and
// their tests) use it.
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
  // A zero bit after the last code, then zero bits to the end of the byte, and everything out.
  // jlha stops decoding once it has read the stream's last bit, so a block whose last codes
  // are zero bits long (a single-code table) loses them when its last real code ends a byte.
  void Finish();
  bool failed() const { return failed_; }
  uint64_t bytesWritten() const { return written_ + used_; }  // after Finish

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
  uint64_t written_ = 0;
  bool failed_ = false;
  uint8_t buffer_[8192];
};

constexpr uint32_t kGolden = 2654435761u;  // multiplicative hashing

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The next three bytes, first byte lowest.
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

// Complete code lengths of at most kMaxCodeLength bits for freq[0..count) with the fewest
// bits of data plus lengthPrice[L] for each symbol of length L (what the table takes to send
// that length). bound: what some complete code of these symbols costs so, or more; the
// search leaves aside what would cost more. Returns how many symbols occur, or -1 when more
// than kMaxPricedSymbols do or no code costs at most bound; fewer than two get no lengths.
constexpr int kMaxPricedSymbols = 128;
int BuildPricedLengths(const uint32_t* freq, int count, const uint32_t* lengthPrice,
                       uint8_t* lengths, uint32_t bound = UINT32_MAX);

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

 private:
  // The splitter weighs block ends every kCutStep granules, then moves each to the best
  // granule boundary near it.
  static constexpr uint32_t kGranule = 256;
  static constexpr uint32_t kCutStep = 4;
  static constexpr uint32_t kGranules = (kMaxBlockSymbols + kGranule - 1) / kGranule;
  static constexpr int kBins = kNc + kMaxNp;

  // The symbol goes in with its counts in the histogram of its granule, which the splitter
  // and the block tables start from.
  void Add(uint16_t symbol, uint16_t position) {
    if (count_ % kGranule == 0) StartGranule();
    uint16_t* counts = &granuleCounts_[count_ / kGranule * kBins];
    ++counts[symbol];
    if (symbol >= 256) ++counts[kNc + PositionCode(position)];
    symbols_[count_] = {symbol, position};
    if (++count_ == capacity_) Grow();
  }
  void StartGranule();
  void Grow();
  void Flush(bool last);
  uint32_t EstimateBits(uint32_t firstGranule, uint32_t endGranule) const;
  // The symbol counts of granules [firstGranule, endGranule), from the prefix histograms.
  void Counts(uint32_t firstGranule, uint32_t endGranule, uint32_t* cFreq, uint32_t* pFreq) const;
  void WriteBlock(uint32_t firstGranule, uint32_t endGranule);
  void WriteTables(const uint8_t* cLen, const uint8_t* pLen, int usedC, int usedP,
                   const uint32_t* cFreq, const uint32_t* pFreq);
  void WritePtLengths(const uint8_t* lengths, int count, unsigned countBits, int special);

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
};

}  // namespace lzh::encode
