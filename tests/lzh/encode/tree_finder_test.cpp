// The binary-tree match finder against a search of the whole window: every pair it reports
// is a match of exactly its length within reach, the pairs grow in length and distance, and
// the longest is as long as the longest the window holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "encode_support.h"
#include "lzh/encode_tree.h"

namespace lzh_encode_test {
namespace {

using lzh::encode::kMaxMatch;
using lzh::encode::kMinMatch;
using lzh::encode::MatchPair;
using lzh::encode::Shape;
using lzh::encode::TreeFinder;

uint32_t Agreement(const Bytes& data, size_t from, size_t at, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && data[from + n] == data[at + n]) ++n;
  return n;
}

struct FinderCase {
  const char* label;
  Shape shape;
  Bytes (*make)();
};

class TreeFinderAgainstSearch : public ::testing::TestWithParam<FinderCase> {};

TEST_P(TreeFinderAgainstSearch, ReportsRealMatchesUpToTheLongest) {
  const Bytes data = GetParam().make();
  const Shape shape = GetParam().shape;
  const uint32_t window = 1u << shape.dictBits;
  // Small reads make the window slide many times.
  MemorySource source(data, 1000);
  TreeFinder finder(shape, source);
  ASSERT_TRUE(finder.Start());
  MatchPair pairs[TreeFinder::kMaxPairs];
  size_t longestSeen = 0;
  for (uint32_t position = 0; position < data.size(); ++position) {
    ASSERT_TRUE(finder.Fill(position));
    const uint32_t count = finder.Find(position, pairs);
    const uint32_t limit =
        static_cast<uint32_t>(std::min<size_t>(kMaxMatch, data.size() - position));
    uint32_t longest = 0;
    for (uint32_t back = 1; back <= std::min(position, window); ++back) {
      longest = std::max(longest, Agreement(data, position - back, position, limit));
      if (longest == limit) break;
    }
    uint32_t previousLength = 0;
    uint32_t previousDistance = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t distance = pairs[k].distance + 1u;
      ASSERT_LE(distance, std::min(position, window)) << position;
      EXPECT_EQ(Agreement(data, position - distance, position, limit), pairs[k].length) << position;
      EXPECT_GT(pairs[k].length, previousLength) << position;
      EXPECT_GT(distance, previousDistance) << position;
      previousLength = pairs[k].length;
      previousDistance = distance;
    }
    const uint32_t reported = count ? pairs[count - 1].length : 0;
    EXPECT_EQ(reported, longest >= kMinMatch ? longest : 0) << "at " << position;
    longestSeen = std::max<size_t>(longestSeen, reported);
    if (HasFailure()) break;
  }
  EXPECT_GT(longestSeen, kMinMatch);  // the fixture has matches to find
}

Bytes TextWithFarRepeats() {
  // Text, then a stretch of it again from just under one window back and from just over.
  Bytes text = Text(12000, 41);
  Bytes data = text;
  data.insert(data.end(), text.begin() + 3900, text.begin() + 4300);
  data.insert(data.end(), text.begin(), text.begin() + 500);
  return data;
}

const FinderCase kCases[] = {
    {"lh5_text", {13, 14, 4}, [] { return TextWithFarRepeats(); }},
    {"lh5_code", {13, 14, 4}, [] { return CodeLike(12000, 42); }},
    {"lh7_text", {16, 17, 5}, [] { return Text(12000, 43); }},
    {"lh5_runs",
     {13, 14, 4},
     [] {
       Bytes data(3000, 'a');
       Bytes noise = Noise(2000, 44);
       data.insert(data.end(), noise.begin(), noise.end());
       data.insert(data.end(), 600, 'a');
       return data;
     }},
};

INSTANTIATE_TEST_SUITE_P(Inputs, TreeFinderAgainstSearch, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace lzh_encode_test
