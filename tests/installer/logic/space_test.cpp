/*
 * Checks RequiredSpace against figures worked out by hand. SetSizes resets the machine, writes the
 * sizes into the SizeTable block and sets SizeTableBytes and AppendedLength to match. Each test
 * fills the table, calls RequiredSpace and then frees the block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "installer/disk_space.h"
#include "installer/state.h"
#include "platform/headless/headless.h"

namespace {

void SetSizes(const std::vector<int32_t>& sizes, int32_t appended) {
  headless::Reset();
  // The four extra bytes keep the request above zero when sizes is empty.
  ASSERT_TRUE(platform::AllocBlock(static_cast<uint32_t>(sizes.size() * 4 + 4), SizeTable));
  for (size_t i = 0; i < sizes.size(); ++i) {
    uint8_t bytes[4];
    // Low byte first: 5000 is 0x1388 and is stored as 88 13 00 00.
    for (int b = 0; b < 4; ++b)
      bytes[b] = static_cast<uint8_t>(static_cast<uint32_t>(sizes[i]) >> (8 * b));
    platform::BlockWrite(SizeTable, static_cast<uint32_t>(i * 4), bytes, 4);
  }
  SizeTableBytes = static_cast<int32_t>(sizes.size() * 4);
  AppendedLength = appended;
}

struct SpaceCase {
  std::vector<int32_t> sizes;
  int32_t cluster;
  int32_t required;  // without AppendedLength
};

TEST(RequiredSpace, ThreeClustersPlusRoundedSizesPlusTheLargestPlusTheAppendedData) {
  const SpaceCase cases[] = {
      // Rounded: 1, 3 and 2 clusters; sum 6, largest 3.
      {{1000, 5000, 3000}, 2048, 12 * 2048},
      {{1}, 2048, 5 * 2048},
      {{2048}, 2048, 5 * 2048},
      {{2049}, 2048, 7 * 2048},
      {{0}, 2048, 3 * 2048},
      {{}, 2048, 3 * 2048},
      {{}, 4096, 3 * 4096},
      {{8196 * 2 + 1, 5}, 8196, (3 + 3 + 1 + 3) * 8196},
  };
  // For {2049} the file takes 2 clusters, the largest counts 2 again and 3 are fixed, which makes
  // 7.
  for (const SpaceCase& c : cases) {
    SetSizes(c.sizes, 1234);
    EXPECT_EQ(RequiredSpace(c.cluster), c.required + 1234) << testing::PrintToString(c.sizes);
    platform::FreeBlock(SizeTable);
  }
}

TEST(RequiredSpace, SumsBeyondWhatADriveReportsStayAtTheCap) {
  // The sum exceeds 2147483647, the largest int32_t, so plain 32-bit addition would overflow.
  SetSizes({2147480000, 2147480000, 5}, 100);
  EXPECT_EQ(RequiredSpace(4096), 2147483647);
  platform::FreeBlock(SizeTable);
  // Here the three fixed clusters alone exceed the limit, without any sizes.
  SetSizes({}, 2147483600);
  EXPECT_EQ(RequiredSpace(2147483647), 2147483647);
  platform::FreeBlock(SizeTable);
}

TEST(RequiredSpace, TheSameFiguresOnASecondCheck) {
  SetSizes({1000, 5000, 3000}, 10);
  const int32_t first = RequiredSpace(2048);
  EXPECT_EQ(RequiredSpace(2048), first);
  platform::FreeBlock(SizeTable);
}

}  // namespace
