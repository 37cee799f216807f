// Canonical Huffman codes as the -lh4- to -lh7- blocks (and -lh1-'s position code) send them:
// only the code lengths travel, the codes follow from them.
#pragma once

#include <cstdint>

#include "lzh/bit_reader.h"

namespace lzh {

// Decodes through a table indexed by the next tableBits bits; the rare longer codes continue in a
// small tree below their table entry. The caller provides the storage, so that the tables of a
// decoder live in one allocation: table has 1 << tableBits entries, tree 2 * TreeNodes(symbols).
class HuffmanTable {
 public:
  HuffmanTable(uint16_t* table, unsigned tableBits, uint16_t* tree, unsigned symbols)
      : table_(table), tree_(tree), tableBits_(tableBits), nodes_(TreeNodes(symbols)) {}

  // Long codes are consecutive, so below the table they need at most one node per code plus the
  // two boundary paths, even when the code is incomplete.
  static constexpr unsigned TreeNodes(unsigned symbols) { return symbols + 16; }

  // Codes from lengths[0..count) (lengths at most 16). False for lengths
  // that no prefix code has (over-subscribed); an incomplete code is accepted, and its missing
  // codes decode as an error.
  bool Build(const uint8_t* lengths, unsigned count);
  // Every code is the given symbol, read with no bits at all.
  void SetSingle(unsigned symbol);

  // The next symbol, or -1 for a bit pattern that is no code.
  int Decode(BitReader& in) const { return Decode(in, tableBits_); }
  // The same for a caller that knows the table's size: a constant there spares a variable
  // shift on every symbol.
  int Decode(BitReader& in, unsigned tableBits) const {
    uint32_t bits = in.Peek(16);
    unsigned entry = table_[bits >> (16 - tableBits)];
    if (entry < kInvalid) {
      in.Skip(entry >> kLengthShift);
      return static_cast<int>(entry & kSymbolMask);
    }
    int bit = 15 - static_cast<int>(tableBits);
    while (entry & kNode) entry = tree_[2 * (entry & ~kNode) + ((bits >> (bit-- & 15)) & 1)];
    if (entry == kInvalid) return -1;
    in.Skip(entry >> kLengthShift);
    return static_cast<int>(entry & kSymbolMask);
  }

 private:
  // An entry is a leaf (length << 9 | symbol), kNode | tree node, or kInvalid.
  static constexpr unsigned kLengthShift = 9;
  static constexpr unsigned kSymbolMask = 0x1FF;
  static constexpr unsigned kInvalid = 0x4000;
  static constexpr unsigned kNode = 0x8000;

  uint16_t* table_;
  uint16_t* tree_;
  unsigned tableBits_;
  unsigned nodes_;
};

}  // namespace lzh
