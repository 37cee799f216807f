// The parse of the -lh5- family: each segment of the input is searched once, then parsed
// by dynamic programming into the literals and matches of the fewest bits under the prices
// of a Huffman code, and parsed again under the code its own parse would get.
#include "lzh/encode_optimal.h"

#include <algorithm>
#include <cstring>

#include "lzh/encode_tree.h"

namespace lzh::encode {

namespace {

// Bytes parsed as one. A block of the output holds about this much; longer segments would
// parse their end with prices of data long gone.
constexpr uint32_t kSegment = 32768;
// A match this long is taken as found: the positions it covers are not searched, which keeps
// runs and long repetitions cheap, and a still longer match there would gain little.
constexpr uint32_t kNice = 128;
// Matches kept per position, the longest: shorter ones at a nearer distance are rare once
// this many lengths are on offer.
constexpr uint32_t kKeep = 16;
// Parses of each segment; the first prices of the input are guesses and get one more.
constexpr int kPasses = 2;

constexpr uint32_t kUnreached = UINT32_MAX;

}  // namespace

void Prices::Guess(const Shape& shape) {
  // Plain bytes, mid-sized matches a little cheaper than long ones, evenly spread positions.
  for (uint32_t& p : literal) p = 8 * kScale;
  for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l) length[l] = (l < 16 ? 7 : 10) * kScale;
  for (int p = 0; p < shape.np; ++p) position[p] = (4 + (p > 1 ? p - 1 : 0)) * kScale;
}

void Prices::From(const Shape& shape, const uint32_t* cFreq, const uint32_t* pFreq) {
  uint8_t cLen[kNc];
  uint8_t pLen[kMaxNp];
  BuildCodeLengths(cFreq, kNc, kMaxCodeLength, cLen);
  BuildCodeLengths(pFreq, shape.np, kMaxCodeLength, pLen);
  // A symbol that did not occur is priced a little above the longest code; with a single
  // symbol in use the table sends none, and its symbol is priced as one bit.
  struct Table {
    const uint8_t* lengths;
    const uint32_t* freq;
    uint32_t longest;
    uint32_t operator()(int s) const {
      if (longest == 0) return (freq[s] ? 1u : 8u) * kScale;
      return (lengths[s] ? lengths[s] : longest + 2) * kScale;
    }
  };
  const Table c{cLen, cFreq, *std::max_element(cLen, cLen + kNc)};
  const Table p{pLen, pFreq, *std::max_element(pLen, pLen + shape.np)};
  for (int s = 0; s < 256; ++s) literal[s] = c(s);
  for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l)
    length[l] = c(static_cast<int>(l - kMinMatch + 256));
  for (int code = 0; code < shape.np; ++code)
    position[code] = p(code) + (code > 1 ? code - 1 : 0) * kScale;
}

OptimalParser::OptimalParser(const Shape& shape, uint32_t inputHint) : shape_(shape) {
  uint32_t size = std::min(inputHint, kSegment);
  bytes_.resize(size);
  first_.resize(size + 1);
  cost_.resize(size + 1);
  step_.resize(size + 1);
  path_.reserve(size);
  pairs_.reserve(size * 2);
}

int32_t OptimalParser::Search(TreeFinder& finder, uint32_t start) {
  pairs_.clear();
  MatchPair found[TreeFinder::kMaxPairs];
  uint32_t skipTo = 0;
  uint32_t n = 0;
  for (; n < kSegment; ++n) {
    uint32_t position = start + n;
    if (!finder.Fill(position)) return -1;
    if (finder.Available(position) == 0) break;
    if (n == bytes_.size()) {
      bytes_.resize(std::clamp<uint32_t>(2 * n, 1024, kSegment));
      first_.resize(bytes_.size() + 1);
      cost_.resize(bytes_.size() + 1);
      step_.resize(bytes_.size() + 1);
    }
    bytes_[n] = finder.At(position);
    first_[n] = static_cast<uint32_t>(pairs_.size());
    if (position < skipTo) {
      finder.Skip(position);
      continue;
    }
    uint32_t count = finder.Find(position, found);
    uint32_t from = count > kKeep ? count - kKeep : 0;
    pairs_.insert(pairs_.end(), found + from, found + count);
    if (count && found[count - 1].length >= kNice) skipTo = position + found[count - 1].length;
  }
  first_[n] = static_cast<uint32_t>(pairs_.size());
  size_ = n;
  return static_cast<int32_t>(n);
}

void OptimalParser::Parse(const Prices& prices) {
  const uint32_t n = size_;
  std::fill(cost_.begin() + 1, cost_.begin() + n + 1, kUnreached);
  cost_[0] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t here = cost_[i];  // every position is reached, at worst by a literal
    uint32_t literal = here + prices.literal[bytes_[i]];
    if (literal < cost_[i + 1]) {
      cost_[i + 1] = literal;
      step_[i + 1] = {1, 0};
    }
    const MatchPair* pairs = &pairs_[first_[i]];
    const uint32_t count = first_[i + 1] - first_[i];
    if (count == 0) continue;
    // For each length the cheapest distance among the matches at least that long: nearly
    // always the nearest, but the position codes' prices need not grow with the distance.
    uint32_t distancePrice[kKeep];
    uint16_t distance[kKeep];
    uint32_t cheapest = kUnreached;
    uint16_t cheapestDistance = 0;
    for (uint32_t k = count; k-- > 0;) {
      uint32_t price = prices.position[PositionCode(pairs[k].distance)];
      if (price < cheapest) cheapest = price, cheapestDistance = pairs[k].distance;
      distancePrice[k] = cheapest;
      distance[k] = cheapestDistance;
    }
    const uint32_t limit = n - i;
    uint32_t length = kMinMatch;
    for (uint32_t k = 0; k < count && length <= limit; ++k) {
      const uint32_t longest = std::min<uint32_t>(pairs[k].length, limit);
      const uint32_t base = here + distancePrice[k];
      for (; length <= longest; ++length) {
        uint32_t total = base + prices.length[length];
        if (total < cost_[i + length]) {
          cost_[i + length] = total;
          step_[i + length] = {static_cast<uint16_t>(length), distance[k]};
        }
      }
    }
  }
  path_.clear();
  for (uint32_t at = n; at > 0; at -= step_[at].length) path_.push_back(step_[at]);
  std::reverse(path_.begin(), path_.end());
}

void OptimalParser::Count(uint32_t* cFreq, uint32_t* pFreq) const {
  std::fill(cFreq, cFreq + kNc, 0);
  std::fill(pFreq, pFreq + kMaxNp, 0);
  uint32_t at = 0;
  for (const Step& s : path_) {
    if (s.length == 1) {
      ++cFreq[bytes_[at]];
    } else {
      ++cFreq[s.length - kMinMatch + 256];
      ++pFreq[PositionCode(s.distance)];
    }
    at += s.length;
  }
}

void OptimalParser::Emit(BlockCoder& coder) const {
  uint32_t at = 0;
  for (const Step& s : path_) {
    if (s.length == 1) {
      coder.Literal(bytes_[at]);
    } else {
      coder.Match(s.length, uint32_t{s.distance} + 1);
    }
    at += s.length;
  }
}

bool ParseOptimally(const Shape& shape, ByteSource& source, BitWriter& out, uint32_t& inputSize,
                    uint16_t& crc) {
  TreeFinder finder(shape, source);
  if (!finder.Start()) return false;
  // A match or a literal covers at least one byte, so an input that is all in the buffer
  // needs no more symbols than it has bytes.
  const bool whole = finder.ended();
  BlockCoder coder(shape, out, whole ? finder.inputSize() : kMaxBlockSymbols);
  OptimalParser parser(shape, whole ? finder.inputSize() : kSegment);
  Prices prices;
  prices.Guess(shape);
  uint32_t cFreq[kNc];
  uint32_t pFreq[kMaxNp];
  bool first = true;
  for (uint32_t position = 0;;) {
    // A sink that refuses (a full disk, or a caller that has seen enough) ends the work.
    if (out.failed()) return false;
    int32_t n = parser.Search(finder, position);
    if (n < 0) return false;
    if (n == 0) break;
    for (int pass = first ? -1 : 0; pass < kPasses; ++pass) {
      parser.Parse(prices);
      parser.Count(cFreq, pFreq);
      prices.From(shape, cFreq, pFreq);
    }
    parser.Emit(coder);
    position += static_cast<uint32_t>(n);
    first = false;
  }
  coder.Finish();
  inputSize = finder.inputSize();
  crc = finder.crc();
  return true;
}

}  // namespace lzh::encode
