// The match finder of the optimal parser: the input window with a binary search tree of the
// positions behind the current one, rooted per hash of their first three bytes. One walk
// down the tree yields the nearest match of every length the window offers and re-sorts the
// tree around the new position, so every position can be searched without the cost growing
// with runs and repetitions as hash chains do.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lzh/encode_internal.h"
#include "lzh/io.h"

namespace lzh::encode {

struct MatchPair {
  uint16_t length;
  uint16_t distance;  // distance - 1
};

class TreeFinder {
 public:
  TreeFinder(const Shape& shape, ByteSource& source);

  // Reads the first part of the input and sizes the tables; false on a read error.
  bool Start();
  // Reads ahead when fewer than kMaxMatch bytes remain after position; false on a read error.
  bool Fill(uint32_t position) {
    return ended_ || Available(position) >= kMaxMatch || Refill(position);
  }
  // Whether the whole input is in the buffer.
  bool ended() const { return ended_; }
  uint32_t Available(uint32_t position) const { return base_ + filled_ - position; }
  uint8_t At(uint32_t position) const { return buffer_[position - base_]; }

  // At most one pair per length from kMinMatch to kMaxMatch.
  static constexpr uint32_t kMaxPairs = kMaxMatch - kMinMatch + 1;
  // Puts position into the tree and writes to pairs the matches it has, longest last: each
  // pair is the nearest match of its length, and each is longer and farther than the one
  // before. Returns how many. Positions must come in order, each once, by Find or Skip.
  uint32_t Find(uint32_t position, MatchPair* pairs) { return Insert<true>(position, pairs); }
  // Puts position into the tree without reporting its matches.
  void Skip(uint32_t position) { Insert<false>(position, nullptr); }

  uint32_t inputSize() const { return base_ + filled_; }

 private:
  template <bool kReport>
  uint32_t Insert(uint32_t position, MatchPair* pairs);
  bool Refill(uint32_t position);

  ByteSource& source_;
  uint32_t dictSize_;
  uint32_t capacity_ = 0;
  uint32_t cycleMask_ = 0;  // tree nodes are kept per position modulo the cycle
  uint32_t hashShift_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;  // not cleared: nothing past what was read is compared
  std::vector<uint32_t> head_;         // latest position + 1 per hash, 0 for none
  std::vector<uint32_t> tree_;  // per node: its smaller and its larger subtree (position + 1)
  uint32_t base_ = 0;           // input position of buffer_[0]
  uint32_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace lzh::encode
