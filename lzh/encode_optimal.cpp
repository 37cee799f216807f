// The parse of the -lh5- family: each segment of the input is searched once, then parsed
// by dynamic programming into the literals and matches of the fewest bits under prices drawn
// from symbol counts, and parsed again under the prices of its own parse's counts.
#include "lzh/encode_optimal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lzh/encode_tree.h"

namespace lzh::encode {

namespace {

// Bytes parsed as one. A block of the output holds about this much; longer segments would
// parse their end with prices of data long gone.
constexpr uint32_t kSegment = 32768;
// A match this long, the longest there is, is taken as found: the positions it covers are not
// searched, which keeps runs cheap. Shorter long matches are searched through: cutting one
// short where a better match starts pays, most in source text with its repeated blocks.
constexpr uint32_t kNice = kMaxMatch;
// Within a match at least this long, a position whose matches all end inside it offers little
// the long match does not: its matches are left out of the parse. In long repetitions that
// saves most of the parse's work, for about 0.02 % of the output.
constexpr uint32_t kLong = 96;
// Matches kept per position, the longest: shorter ones at a nearer distance are rare once
// this many lengths are on offer.
constexpr uint32_t kKeep = 16;
// Parses of each segment. The first segment starts from guessed prices and gets two more: it
// is the whole of most members, with no segment before it to learn prices from.
constexpr int kPasses = 2;
constexpr int kFirstPasses = kPasses + 2;

constexpr uint32_t kUnreached = UINT32_MAX;

}  // namespace

void Prices::Guess(const Shape& shape) {
  // Plain bytes, mid-sized matches a little cheaper than long ones, evenly spread positions.
  for (uint32_t& p : literal) p = 8 * kScale;
  for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l) length[l] = (l < 16 ? 7 : 10) * kScale;
  for (int p = 0; p < shape.np; ++p) position[p] = (4 + (p > 1 ? p - 1 : 0)) * kScale;
}

void Prices::From(const Shape& shape, const uint32_t* cFreq, const uint32_t* pFreq) {
  // Each symbol at the information it carries, log2(total / count): the Huffman code of the
  // block comes close to it, and fractions part choices that whole bits would tie. A symbol
  // that occurs costs at least a bit; one that did not occur is priced half a bit above one
  // that occurred once. Much dearer, and the passes would keep to the symbols of the first
  // parse, which loses most on the long matches of binaries.
  const uint16_t* log2 = Log2Table();
  auto table = [log2](const uint32_t* freq, int n, uint32_t* out) {
    uint32_t total = 0;
    for (int s = 0; s < n; ++s) total += freq[s];
    const uint32_t whole = Log2Fixed(log2, std::max(total, 1u));
    for (int s = 0; s < n; ++s) {
      out[s] = freq[s] ? std::max((whole - Log2Fixed(log2, freq[s])) / (256 / kScale), kScale)
                       : whole / (256 / kScale) + kScale / 2;
    }
  };
  uint32_t c[kNc];
  table(cFreq, kNc, c);
  std::copy(c, c + 256, literal);
  for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l) length[l] = c[l - kMinMatch + 256];
  table(pFreq, shape.np, position);
  for (int code = 2; code < shape.np; ++code) position[code] += (code - 1) * kScale;
}

OptimalParser::OptimalParser(uint32_t inputHint) : byLength_(kMaxMatch + 1) {
  uint32_t size = std::min(inputHint, kSegment);
  bytes_.resize(size);
  first_.resize(size + 1);
  best_.resize(size + 1);
  path_.reserve(size);
  pairs_.reserve(size * 2);
}

int32_t OptimalParser::Search(TreeFinder& finder, uint32_t start) {
  pairs_.clear();
  MatchPair found[TreeFinder::kMaxPairs];
  uint32_t skipTo = 0;
  uint32_t longEnd = 0;  // where the last long match found ends
  uint32_t n = 0;
  for (; n < kSegment; ++n) {
    uint32_t position = start + n;
    if (!finder.Fill(position)) return -1;
    if (finder.Available(position) == 0) break;
    if (n == bytes_.size()) {
      bytes_.resize(std::clamp<uint32_t>(2 * n, 1024, kSegment));
      first_.resize(bytes_.size() + 1);
      best_.resize(bytes_.size() + 1);
    }
    bytes_[n] = finder.At(position);
    first_[n] = static_cast<uint32_t>(pairs_.size());
    if (position < skipTo) {
      finder.Skip(position);
      continue;
    }
    uint32_t count = finder.Find(position, found);
    if (count) {
      const uint32_t reach = position + found[count - 1].length;
      if (position < longEnd && reach <= longEnd) continue;
      if (found[count - 1].length >= kLong) longEnd = reach;
    }
    uint32_t from = count > kKeep ? count - kKeep : 0;
    pairs_.insert(pairs_.end(), found + from, found + count);
    if (count && found[count - 1].length >= kNice) skipTo = position + found[count - 1].length;
  }
  first_[n] = static_cast<uint32_t>(pairs_.size());
  size_ = n;
  return static_cast<int32_t>(n);
}

void OptimalParser::Parse(const Prices& prices) {
  // Each position holds its cheapest price in the high half and the last step there in the
  // low half, so that one minimum keeps both, without a branch.
  auto pack = [](uint32_t price, uint32_t length, uint32_t distance) {
    return uint64_t{price} << 32 | length << 16 | distance;
  };
  const uint32_t n = size_;
  // A match's price and step by its length, but for the price of its distance.
  uint64_t* byLength = byLength_.data();
  for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l) byLength[l] = pack(prices.length[l], l, 0);
  uint64_t* best = best_.data();
  std::fill(best + 1, best + n + 1, UINT64_MAX);
  best[0] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t here = static_cast<uint32_t>(best[i] >> 32);  // reached, at worst by a literal
    best[i + 1] = std::min(best[i + 1], pack(here + prices.literal[bytes_[i]], 1, 0));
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
    uint64_t* to = best + i;
    for (uint32_t k = 0; k < count && length <= limit; ++k) {
      const uint32_t longest = std::min<uint32_t>(pairs[k].length, limit);
      const uint64_t base = pack(here + distancePrice[k], 0, distance[k]);
      for (; length <= longest; ++length) {
        to[length] = std::min(to[length], base + byLength[length]);
      }
    }
  }
  path_.clear();
  for (uint32_t at = n; at > 0;) {
    const Step step{static_cast<uint16_t>(best[at] >> 16), static_cast<uint16_t>(best[at])};
    path_.push_back(step);
    at -= step.length;
  }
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

bool ParseOptimally(const Shape& shape, ByteSource& source, BitWriter& out) {
  TreeFinder finder(shape, source);
  if (!finder.Start()) return false;
  // A match or a literal covers at least one byte, so an input that is all in the buffer
  // needs no more symbols than it has bytes.
  const bool whole = finder.ended();
  BlockCoder coder(shape, out, whole ? finder.inputSize() : kMaxBlockSymbols);
  OptimalParser parser(whole ? finder.inputSize() : kSegment);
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
    for (int pass = 0; pass < (first ? kFirstPasses : kPasses); ++pass) {
      parser.Parse(prices);
      parser.Count(cFreq, pFreq);
      prices.From(shape, cFreq, pFreq);
    }
    parser.Emit(coder);
    position += static_cast<uint32_t>(n);
    first = false;
  }
  coder.Finish();
  return true;
}

}  // namespace lzh::encode
