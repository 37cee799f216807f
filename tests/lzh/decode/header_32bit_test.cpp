// The header reader as the real-mode DOS build compiles it, with 32-bit sizes (ZP_FILE_BITS is
// 32 for this test): a member of 4 GB or more is refused by name instead of read with its
// sizes cut to their lower halves.
#include <gtest/gtest.h>

#include <string>

#include "decode_support.h"
#include "header_builder.h"
#include "lzh/header.h"

namespace {

using lzh_test::BuildHeader;
using lzh_test::Ext;
using lzh_test::HeaderFields;

static_assert(sizeof(lzh::FileSize) == 4, "this test is built with ZP_FILE_BITS=32");

Ext Sizes(uint64_t packed, uint64_t original) {
  std::string payload;
  for (int i = 0; i < 8; ++i) payload += static_cast<char>(packed >> (8 * i));
  for (int i = 0; i < 8; ++i) payload += static_cast<char>(original >> (8 * i));
  return Ext{0x42, payload};
}

TEST(Header32, SizesOf4GBAndMoreAreRefusedByName) {
  struct Case {
    uint64_t packed;
    uint64_t original;
    lzh::HeaderStatus status;
  };
  const Case cases[] = {
      {1000, 4294967297u, lzh::HeaderStatus::kTooLarge},
      {4294967296u, 4294967296u, lzh::HeaderStatus::kTooLarge},
      {1000, 4294967295u, lzh::HeaderStatus::kOk},  // the extension, but 32 bits hold it
  };
  for (const Case& c : cases) {
    for (int level : {1, 2}) {
      HeaderFields fields;
      fields.level = level;
      fields.method = "-lh5-";
      fields.name = "BIG.DAT";
      fields.dataSize = static_cast<uint32_t>(c.packed);
      fields.originalSize = static_cast<uint32_t>(c.original);
      fields.exts = {Sizes(level == 1 ? c.packed + 5 + 19 : c.packed, c.original)};
      if (level == 2) fields.exts.insert(fields.exts.begin(), Ext{0x01, "BIG.DAT"});
      lzh_test::Bytes header = BuildHeader(fields);
      lzh_test::MemorySource source(header);
      lzh::Entry entry;
      EXPECT_EQ(lzh::ReadHeader(source, 0, entry), c.status) << c.original << " level " << level;
      if (c.status == lzh::HeaderStatus::kOk) {
        EXPECT_EQ(entry.originalSize, c.original) << level;
        EXPECT_EQ(entry.packedSize, c.packed) << level;
      }
    }
  }
  EXPECT_STREQ(lzh::HeaderStatusText(lzh::HeaderStatus::kTooLarge),
               "member of 4 GB or more, too large for this system");
}

}  // namespace
