// The binary-tree match finder.
#include "lzh/encode_tree.h"

#include <algorithm>
#include <cstring>

namespace lzh::encode {

namespace {

constexpr uint32_t kHashBits = 16;
constexpr uint32_t kSmallHashBits = 8;
constexpr uint32_t kReadSize = 65536;
constexpr uint32_t kSlack = 8;  // bytes a comparison may read past the data
// Nodes visited per insertion at most. A run of one byte leaves a chain of up to kMaxMatch
// nodes (one per length of its tail) that the first search after it must walk down to find
// the run; deeper walks are rare and seldom find a nearer match of some length.
constexpr uint32_t kDepth = kMaxMatch + 16;

uint32_t BitsFor(uint32_t n) {
  uint32_t bits = 0;
  while (bits < 31 && (1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

TreeFinder::TreeFinder(const Shape& shape, ByteSource& source)
    : source_(source), dictSize_(1u << shape.dictBits) {}

bool TreeFinder::Start() {
  capacity_ = dictSize_ + kReadSize + kMaxMatch;
  buffer_.reset(new uint8_t[capacity_ + kSlack]);
  if (!Fill(0)) return false;
  // A node is reused one cycle later, so the cycle must outlast the window: a match may
  // reach back exactly one window. Most members are small files that end within the first
  // read, and tables sized to them cost far less to clear than full ones.
  uint32_t cycleBits = BitsFor(dictSize_) + 1;
  uint32_t hashBits = kHashBits;
  if (ended_) {
    uint32_t bits = std::max(BitsFor(filled_), kSmallHashBits);
    cycleBits = std::min(cycleBits, bits);
    hashBits = std::min(hashBits, bits);
  }
  cycleMask_ = (1u << cycleBits) - 1;
  hashShift_ = 32 - hashBits;
  head_.assign(size_t{1} << hashBits, 0);
  tree_.resize(size_t{2} << cycleBits);  // a node is written when its position is inserted
  return true;
}

bool TreeFinder::Refill(uint32_t position) {
  // Keep one window behind the position; everything older can no longer be matched.
  uint32_t keep = position > dictSize_ ? position - dictSize_ : 0;
  if (keep > base_) {
    uint32_t shift = keep - base_;
    std::memmove(buffer_.get(), buffer_.get() + shift, filled_ - shift);
    base_ = keep;
    filled_ -= shift;
  }
  uint32_t room = capacity_ - filled_;
  while (room > 0) {
    int32_t got = source_.Read(buffer_.get() + filled_, room);
    if (got < 0) return false;
    if (got == 0) {
      ended_ = true;
      break;
    }
    uint32_t n = static_cast<uint32_t>(got);
    if (n > UINT32_MAX - (base_ + filled_)) return false;  // sizes are 32 bits in the header
    filled_ += n;
    room -= n;
  }
  return true;
}

template <bool kReport>
uint32_t TreeFinder::Insert(uint32_t position, MatchPair* pairs) {
  uint32_t limit = std::min(kMaxMatch, Available(position));
  if (limit < kMinMatch) return 0;  // the last two bytes start no match
  const uint8_t* current = &buffer_[position - base_];
  uint32_t& slot = head_[(Key3(current) * kGolden) >> hashShift_];
  uint32_t candidate = slot;
  slot = position + 1;
  // The walk keeps the tree sorted: every node passed goes to the new node's smaller or
  // larger side, and the bytes both sides are known to share with it need no comparing.
  uint32_t* node = &tree_[2 * (position & cycleMask_)];
  uint32_t* smaller = node;
  uint32_t* larger = node + 1;
  uint32_t smallerLength = 0;
  uint32_t largerLength = 0;
  uint32_t edge = position > dictSize_ ? position - dictSize_ : 0;
  uint32_t best = kMinMatch - 1;
  uint32_t count = 0;
  for (uint32_t depth = kDepth;; --depth) {
    if (candidate <= edge || depth == 0) {
      *smaller = 0;
      *larger = 0;
      break;
    }
    uint32_t at = candidate - 1;
    const uint8_t* m = &buffer_[at - base_];
    uint32_t* pair = &tree_[2 * (at & cycleMask_)];
    uint32_t length = std::min(smallerLength, largerLength);
    if (m[length] == current[length]) {
      length = Extend(m, current, length + 1, limit);
      if (kReport && length > best) {
        best = length;
        pairs[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(position - at - 1)};
      }
      if (length == limit) {  // the new node takes the old one's place
        *smaller = pair[0];
        *larger = pair[1];
        break;
      }
    }
    if (m[length] < current[length]) {
      *smaller = candidate;
      smaller = pair + 1;
      candidate = *smaller;
      smallerLength = length;
    } else {
      *larger = candidate;
      larger = pair;
      candidate = *larger;
      largerLength = length;
    }
  }
  return count;
}

template uint32_t TreeFinder::Insert<true>(uint32_t, MatchPair*);
template uint32_t TreeFinder::Insert<false>(uint32_t, MatchPair*);

}  // namespace lzh::encode
