/*
 * Turns code lengths into the table and tree that Decode() reads. Build() rejects over-long or
 * over-subscribed lengths before it touches the storage, then numbers the codes and enters each
 * symbol. Build() or SetSingle() must run before the first Decode(), as the constructor fills
 * nothing.
 */
#include <algorithm>

#include "lzh/decode_huffman_internal.h"

namespace lzh {

bool HuffmanTable::Build(const uint8_t* lengths, unsigned count) {
  constexpr unsigned kMaxLength = 16;
  uint32_t perLength[kMaxLength + 1] = {};
  for (unsigned s = 0; s < count; ++s) {
    if (lengths[s] > kMaxLength) return false;
    ++perLength[lengths[s]];
  }
  perLength[0] = 0;  // unused symbols
  // Kraft sum in units of 2^-16: more than one whole means two codes would share a prefix.
  uint32_t used = 0;
  for (unsigned len = 1; len <= kMaxLength; ++len) used += perLength[len] << (kMaxLength - len);
  if (used > (1u << kMaxLength)) return false;

  uint32_t next[kMaxLength + 1] = {};
  uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxLength; ++len) {
    // Lengths 1, 2, 2 give next[1] = 0 and next[2] = (0 + 1) << 1 = 2, so the codes are 0, 10, 11.
    code = (code + perLength[len - 1]) << 1;
    next[len] = code;
  }

  std::fill(table_, table_ + (1u << tableBits_), static_cast<uint16_t>(kInvalid));
  unsigned nodes = 0;
  for (unsigned s = 0; s < count; ++s) {
    unsigned len = lengths[s];
    if (len == 0) continue;
    uint32_t c = next[len]++;
    auto leaf = static_cast<uint16_t>(len << kLengthShift | s);
    if (len <= tableBits_) {
      // A short code owns every index it prefixes: with 8 table bits, code 10 fills 128 to 191.
      std::fill(table_ + (c << (tableBits_ - len)), table_ + ((c + 1) << (tableBits_ - len)), leaf);
      continue;
    }
    // Walk (and grow) the tree below the table entry for the code's first tableBits bits.
    uint16_t* slot = &table_[c >> (len - tableBits_)];
    for (int bit = static_cast<int>(len - tableBits_) - 1; bit >= 0; --bit) {
      if (*slot == kInvalid) {
        if (nodes >= nodes_) return false;
        // Both children start invalid, so branches no code reaches decode as -1.
        tree_[2 * nodes] = tree_[2 * nodes + 1] = static_cast<uint16_t>(kInvalid);
        *slot = static_cast<uint16_t>(kNode | nodes++);
      }
      if (!(*slot & kNode)) return false;
      slot = &tree_[2 * (*slot & ~kNode) + ((c >> bit) & 1)];
    }
    if (*slot != kInvalid) return false;
    *slot = leaf;
  }
  return true;
}

void HuffmanTable::SetSingle(unsigned symbol) {
  // The length field stays 0, so Decode() skips no bits.
  std::fill(table_, table_ + (1u << tableBits_), static_cast<uint16_t>(symbol & kSymbolMask));
}

}  // namespace lzh
