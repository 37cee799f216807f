// The optimal parser of the -lh5- family and the prices it weighs its choices with.
#pragma once

#include <cstdint>
#include <vector>

#include "lzh/encode_internal.h"
#include "lzh/encode_tree.h"
#include "lzh/io.h"

namespace lzh::encode {

// Bits of each symbol in 1/kScale bit, a position's extra bits included.
struct Prices {
  static constexpr uint32_t kScale = 16;
  uint32_t literal[256];
  uint32_t length[kMaxMatch + 1];  // by match length, from kMinMatch
  uint32_t position[kMaxNp];       // by position code

  // Before anything is known of the input.
  void Guess(const Shape& shape);
  // What the symbols carry at these counts.
  void From(const Shape& shape, const uint32_t* cFreq, const uint32_t* pFreq);
};

class OptimalParser {
 public:
  // inputHint: the size of the input when it is known to be small, to size the buffers.
  explicit OptimalParser(uint32_t inputHint);

  // Searches the matches of the next segment from start; returns its length (0 at the end of
  // the input), or -1 on a read error.
  int32_t Search(TreeFinder& finder, uint32_t start);
  // The cheapest parse of the segment under prices.
  void Parse(const Prices& prices);
  // The symbol counts of that parse.
  void Count(uint32_t* cFreq, uint32_t* pFreq) const;
  void Emit(BlockCoder& coder) const;

 private:
  struct Step {
    uint16_t length;    // 1 for a literal
    uint16_t distance;  // distance - 1 for a match
  };

  uint32_t size_ = 0;
  std::vector<uint8_t> bytes_;   // the segment's bytes
  std::vector<uint32_t> first_;  // per position: its first pair in pairs_
  std::vector<MatchPair> pairs_;
  // Per position: the cheapest price of the bytes before it, and the last step of that way.
  std::vector<uint64_t> best_;
  std::vector<uint64_t> byLength_;  // Parse's table of what each match length adds
  std::vector<Step> path_;          // the parse, first step first
};

// Parses all the input into coded blocks on out. false on a read error or a failed write.
bool ParseOptimally(const Shape& shape, ByteSource& source, BitWriter& out);

}  // namespace lzh::encode
