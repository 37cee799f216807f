#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "decode_support.h"
#include "header_builder.h"
#include "lzh/codec.h"
#include "lzh/header.h"

namespace {

using lzh::Entry;
using lzh::HeaderStatus;
using lzh_test::BuildHeader;
using lzh_test::Bytes;
using lzh_test::Ext;
using lzh_test::HeaderFields;
using lzh_test::MemorySource;

// DOS LHA 2.55, level 0 (/h0): TEXT.DAT, -lh5-, header only.
const Bytes kDosLevel0 = {0x1e, 0x9d, 0x2d, 0x6c, 0x68, 0x35, 0x2d, 0xa7, 0x28, 0x00, 0x00,
                          0x60, 0xea, 0x00, 0x00, 0x2d, 0xa3, 0x02, 0x5d, 0x20, 0x00, 0x08,
                          'T',  'E',  'X',  'T',  '.',  'D',  'A',  'T',  0x18, 0x66};
// DOS LHA 2.13, level 1 with /x1: the whole archive, SUBDIR/SUBDIR2/HELLO.TXT stored.
const Bytes kDosLevel1 = {0x22, 0x24, 0x2d, 0x6c, 0x68, 0x30, 0x2d, 0x23, 0x00, 0x00, 0x00, 0x0c,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x3c, 0x20, 0x01, 0x09, 0x48, 0x45,
                          0x4c, 0x4c, 0x4f, 0x2e, 0x54, 0x58, 0x54, 0x78, 0x97, 0x4d, 0x12, 0x00,
                          0x02, 0x53, 0x55, 0x42, 0x44, 0x49, 0x52, 0xff, 0x53, 0x55, 0x42, 0x44,
                          0x49, 0x52, 0x32, 0xff, 0x05, 0x00, 0x00, 0x29, 0x01, 0x00, 0x00, 0x68,
                          0x65, 0x6c, 0x6c, 0x6f, 0x20, 0x77, 0x6f, 0x72, 0x6c, 0x64, 0x0a, 0x00};
// DOS LHA 2.55, level 2 (/h2): the same TEXT.DAT as kDosLevel0, header only.
const Bytes kDosLevel2 = {0x2a, 0x00, 0x2d, 0x6c, 0x68, 0x35, 0x2d, 0xa7, 0x28, 0x00, 0x00,
                          0x60, 0xea, 0x00, 0x00, 0xb6, 0xa7, 0x6f, 0x6a, 0x20, 0x02, 0x18,
                          0x66, 0x4d, 0x0b, 0x00, 0x01, 0x54, 0x45, 0x58, 0x54, 0x2e, 0x44,
                          0x41, 0x54, 0x05, 0x00, 0x00, 0x8a, 0x5a, 0x00, 0x00};

HeaderStatus Read(const Bytes& bytes, Entry& entry, uint32_t chunk = 0xFFFFFFFF) {
  MemorySource source(bytes, chunk);
  return lzh::ReadHeader(source, 0, entry);
}

uint32_t Dos(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  return ((y - 1980) << 9 | mo << 5 | d) << 16 | (h << 11 | mi << 5 | s / 2);
}

TEST(Header, DosLevel0) {
  Entry e;
  ASSERT_EQ(Read(kDosLevel0, e), HeaderStatus::kOk);
  EXPECT_STREQ(e.method, "-lh5-");
  EXPECT_EQ(e.packedSize, 0x28A7u);
  EXPECT_EQ(e.originalSize, 60000u);
  EXPECT_EQ(e.dosDateTime, Dos(2026, 8, 2, 20, 25, 26));
  EXPECT_EQ(e.attribute, 0x20);
  EXPECT_EQ(e.level, 0);
  EXPECT_EQ(e.path, "TEXT.DAT");
  EXPECT_TRUE(e.hasCrc);
  EXPECT_EQ(e.crc, 0x6618);
  EXPECT_EQ(e.dataOffset, 32u);
}

// A whole archive read as the archiver reads it: header, data, end mark.
TEST(Header, DosLevel1WithDirectoryThenData) {
  MemorySource source(kDosLevel1, 5);
  Entry e;
  ASSERT_EQ(lzh::ReadHeader(source, 0, e), HeaderStatus::kOk);
  EXPECT_EQ(e.path, "SUBDIR/SUBDIR2/HELLO.TXT");
  EXPECT_EQ(e.packedSize, 12u);  // skip size 35 less 23 bytes of extended headers
  EXPECT_EQ(e.originalSize, 12u);
  EXPECT_EQ(e.dosDateTime, Dos(2010, 1, 1, 0, 0, 0));
  EXPECT_EQ(e.osId, 'M');
  EXPECT_EQ(e.crc, 0x9778);
  EXPECT_EQ(e.dataOffset, 59u);
  EXPECT_EQ(source.Position(), 59u);
  lzh_test::VectorSink sink;
  uint16_t crc = 0;
  ASSERT_EQ(
      lzh::Decode(lzh::MethodFromId(e.method), source, e.packedSize, e.originalSize, sink, crc),
      lzh::DecodeStatus::kOk);
  EXPECT_EQ(std::string(sink.data.begin(), sink.data.end()), "hello world\n");
  EXPECT_EQ(crc, e.crc);
  EXPECT_EQ(lzh::ReadHeader(source, 71, e), HeaderStatus::kEnd);
}

// DOS LHA writes local time into the UTC field when TZ is unset, so the level 2 time_t of the
// same file must come back as the level 0 DOS time.
TEST(Header, DosLevel2) {
  Entry e;
  ASSERT_EQ(Read(kDosLevel2, e), HeaderStatus::kOk);
  EXPECT_EQ(e.level, 2);
  EXPECT_EQ(e.path, "TEXT.DAT");
  EXPECT_EQ(e.packedSize, 10407u);
  EXPECT_EQ(e.originalSize, 60000u);
  EXPECT_EQ(e.crc, 0x6618);
  EXPECT_EQ(e.osId, 'M');
  EXPECT_EQ(e.dataOffset, 42u);
  Entry level0;
  ASSERT_EQ(Read(kDosLevel0, level0), HeaderStatus::kOk);
  EXPECT_EQ(e.dosDateTime, level0.dosDateTime);
}

TEST(Header, UnixTimeBecomesDosTime) {
  struct Case {
    uint32_t unixTime;
    uint32_t dos;
  } cases[] = {
      {0, Dos(1980, 1, 1, 0, 0, 0)},  // before DOS time began: the earliest DOS time
      {315532799, Dos(1980, 1, 1, 0, 0, 0)},
      {315532800, Dos(1980, 1, 1, 0, 0, 0)},
      {951825599, Dos(2000, 2, 29, 11, 59, 59)},
      {4107542399, Dos(2100, 2, 28, 23, 59, 59)},
      {4107542400, Dos(2100, 3, 1, 0, 0, 0)},
      {4294967295, Dos(2106, 2, 7, 6, 28, 15)},
  };
  for (const Case& c : cases) {
    for (int level : {2, 3}) {
      HeaderFields fields;
      fields.level = level;
      fields.time = c.unixTime;
      fields.exts = {{0x01, "F"}};
      Entry e;
      ASSERT_EQ(Read(BuildHeader(fields), e), HeaderStatus::kOk);
      EXPECT_EQ(e.dosDateTime, c.dos) << "time_t " << c.unixTime << " level " << level;
      EXPECT_TRUE(e.hasUnixTime);
      EXPECT_EQ(e.unixTime, c.unixTime);
    }
  }
}

// What the extended headers carry, the same at levels 1, 2 and 3.
TEST(Header, ExtendedHeaders) {
  struct Case {
    const char* what;
    const char* method;
    std::vector<Ext> exts;
    std::string path;
    uint8_t attribute;
    uint16_t unixMode;
    bool symlink;
  } cases[] = {
      {"name and directory",
       "-lh0-",
       {{0x01, "FILE.TXT"},
        {0x02,
         "A\xFF"
         "B\xFF"}},
       "A/B/FILE.TXT",
       0x20,
       0,
       false},
      {"directory without its last 0xFF",
       "-lh0-",
       {{0x02,
         "A\xFF"
         "B"},
        {0x01, "F"}},
       "A/B/F",
       0x20,
       0,
       false},
      {"DOS attribute",
       "-lh0-",
       {{0x01, "F"}, {0x40, std::string("\x21\x00", 2)}},
       "F",
       0x21,
       0,
       false},
      {"Unix mode, ids and time",
       "-lh0-",
       {{0x50, "\xA4\x81"},
        {0x51, "\xE8\x03\xE8\x03"},
        {0x54, std::string("\0\0\0\x40", 4)},
        {0x01, "F"}},
       "F",
       0x20,
       0100644,
       false},
      {"unknown types skipped",
       "-lh0-",
       {{0x7F, std::string(300, 'x')}, {0x3F, "comment"}, {0x01, "F"}, {0xCC, ""}},
       "F",
       0x20,
       0,
       false},
      {"directory entry",
       "-lhd-",
       {{0x02,
         "A\xFF"
         "B\xFF"}},
       "A/B/",
       0x20,
       0,
       false},
      {"symbolic link by name", "-lhd-", {{0x01, "link|target"}}, "link", 0x20, 0, true},
      {"symbolic link in the directory",
       "-lhd-",
       {{0x50, "\xFF\xA1"},
        {0x02,
         "etc|..\xFF..\xFF"
         "etc"}},
       "etc",
       0x20,
       0120777,
       true},
  };
  for (const Case& c : cases) {
    for (int level : {1, 2, 3}) {
      HeaderFields fields;
      fields.level = level;
      fields.method = c.method;
      fields.exts = c.exts;
      Entry e;
      ASSERT_EQ(Read(BuildHeader(fields), e), HeaderStatus::kOk) << c.what << " level " << level;
      EXPECT_EQ(e.path, c.path) << c.what << " level " << level;
      EXPECT_EQ(e.attribute, c.attribute) << c.what << " level " << level;
      EXPECT_EQ(e.unixMode, c.unixMode) << c.what << " level " << level;
      EXPECT_EQ(e.isSymlink, c.symlink) << c.what << " level " << level;
    }
  }
}

TEST(Header, Level0And1Names) {
  struct Case {
    int level;
    const char* method;
    std::string name;
    std::string path;
  } cases[] = {
      {0, "-lh0-", "DIR\\SUB\\FILE.TXT", "DIR/SUB/FILE.TXT"},
      {0, "-lhd-", "DIR\\SUB\\", "DIR/SUB/"},
      {0, "-lhd-", "DIR", "DIR/"},
      {0, "-lh0-", "unix/sep.txt", "unix/sep.txt"},
      {1, "-lh5-", "EAS\\HELLO.TXT", "EAS/HELLO.TXT"},  // OS/2 LH puts a path here
  };
  for (const Case& c : cases) {
    HeaderFields fields;
    fields.level = c.level;
    fields.method = c.method;
    fields.name = c.name;
    fields.headerCrc = false;
    Entry e;
    ASSERT_EQ(Read(BuildHeader(fields), e), HeaderStatus::kOk) << c.name;
    EXPECT_EQ(e.path, c.path) << c.name;
  }
}

// Amiga LhA stores a file's comment after a NUL in the name field; the name ends there. The same
// holds for a name in extension 0x01.
TEST(Header, NameEndsAtNulAndTheRestIsTheComment) {
  struct Case {
    int level;
    std::string name;
    std::string path;
    std::string comment;
  } cases[] = {
      {0, std::string("DIR\\FILE.TXT\0a note", 19), "DIR/FILE.TXT", "a note"},
      {1, std::string("Read.me\0", 8), "Read.me", ""},
      {1, std::string("Read.me\0Amiga comment", 21), "Read.me", "Amiga comment"},
      {2, std::string("Level2\0second", 13), "Level2", "second"},
      {3, std::string("Level3\0third\0", 13), "Level3", "third"},  // a NUL ends it
      {1, "NOCOMMENT.TXT", "NOCOMMENT.TXT", ""},
  };
  for (const Case& c : cases) {
    HeaderFields fields;
    fields.level = c.level;
    if (c.level < 2) {
      fields.name = c.name;
    } else {
      fields.exts = {{0x01, c.name}};
    }
    Entry e;
    ASSERT_EQ(Read(BuildHeader(fields), e), HeaderStatus::kOk) << c.path;
    EXPECT_EQ(e.path, c.path);
    EXPECT_EQ(e.comment, c.comment) << c.path;
  }
  // The comment is the entry's own: the next header read into the same entry has none.
  HeaderFields commented;
  commented.name = cases[2].name;
  HeaderFields plain;
  plain.name = "PLAIN.TXT";
  Entry e;
  ASSERT_EQ(Read(BuildHeader(commented), e), HeaderStatus::kOk);
  ASSERT_EQ(Read(BuildHeader(plain), e), HeaderStatus::kOk);
  EXPECT_EQ(e.comment, "");
}

// A level 0 or 1 name field that claims more bytes than its header holds is refused before any
// of it is read (a NUL among the bytes past the header once sent the reader after a comment
// there).
TEST(Header, NameLongerThanItsHeaderIsRefused) {
  for (int level : {0, 1}) {
    HeaderFields fields;
    fields.level = level;
    // A header as long as a level 0/1 header can be, with no NUL after the one in the name.
    fields.name = "AB" + std::string(1, '\0') + std::string(level == 0 ? 230 : 227, 'C');
    fields.crc = 0x4141;
    fields.osId = 'A';
    fields.headerCrc = false;
    Bytes bytes = BuildHeader(fields);
    bytes[21] = 255;  // the name's length, past the header's end
    lzh_test::FixChecksum(bytes);
    bytes.resize(bytes.size() + 300, 'D');
    Entry e;
    EXPECT_EQ(Read(bytes, e), HeaderStatus::kBadHeader) << "level " << level;
  }
}

// LArc ends its level 0 headers after the name; LHa for UNIX appends its own fields.
TEST(Header, Level0Variants) {
  HeaderFields fields;
  fields.level = 0;
  fields.name = "LARC.TXT";
  Bytes larc = BuildHeader(fields);
  larc.resize(larc.size() - 2);
  larc[0] = static_cast<uint8_t>(larc[0] - 2);
  lzh_test::FixChecksum(larc);
  Entry e;
  ASSERT_EQ(Read(larc, e), HeaderStatus::kOk);
  EXPECT_FALSE(e.hasCrc);
  EXPECT_EQ(e.path, "LARC.TXT");
  EXPECT_EQ(e.dataOffset, larc.size());

  fields.name = "link|target";
  fields.method = "-lhd-";
  fields.level0Extra = std::string("U\0\0\0\0\0\xFF\xA1\xE8\x03\xE8\x03", 12);
  ASSERT_EQ(Read(BuildHeader(fields), e), HeaderStatus::kOk);
  EXPECT_EQ(e.osId, 'U');
  EXPECT_EQ(e.unixMode, 0120777);
  EXPECT_TRUE(e.isSymlink);
  EXPECT_EQ(e.path, "link");
}

// Quirks of two makers: OS-9/68k's LHa states level 2 sizes 2 bytes short, and LHARK (OS ID ' ')
// has a -lh7- of its own that must not go to the -lh7- decoder.
TEST(Header, MakerQuirks) {
  HeaderFields osk;
  osk.level = 2;
  osk.osId = 'K';
  osk.sizeError = -2;
  osk.exts = {{0x01, "OSK.TXT"}};
  Bytes h = BuildHeader(osk);
  Entry e;
  ASSERT_EQ(Read(h, e), HeaderStatus::kOk);
  EXPECT_EQ(e.path, "OSK.TXT");
  EXPECT_EQ(e.dataOffset, h.size());
  osk.osId = 'M';
  EXPECT_EQ(Read(BuildHeader(osk), e), HeaderStatus::kBadHeader);

  for (int level : {1, 2}) {
    HeaderFields lhark;
    lhark.level = level;
    lhark.osId = ' ';
    lhark.method = "-lh7-";
    lhark.exts = {{0x01, "ARK.TXT"}};
    ASSERT_EQ(Read(BuildHeader(lhark), e), HeaderStatus::kOk);
    EXPECT_EQ(lzh::MethodFromId(e.method), lzh::Method::kUnsupported) << e.method;
    lhark.osId = 'M';
    ASSERT_EQ(Read(BuildHeader(lhark), e), HeaderStatus::kOk);
    EXPECT_STREQ(e.method, "-lh7-");
  }
}

// Level 1 counts the extended headers into the skip size; two members must follow each other.
TEST(Header, ConsecutiveMembers) {
  HeaderFields first;
  first.name = "A.TXT";
  first.dataSize = first.originalSize = 3;
  first.exts = {{0x02, "DIR\xFF"}, {0x7F, std::string(1000, 'e')}};
  HeaderFields second;
  second.level = 2;
  second.exts = {{0x01, "B.TXT"}};
  Bytes archive = BuildHeader(first);
  size_t firstHeader = archive.size();
  archive.insert(archive.end(), {'a', 'b', 'c'});
  Bytes h2 = BuildHeader(second);
  archive.insert(archive.end(), h2.begin(), h2.end());
  archive.push_back(0);

  MemorySource source(archive);
  Entry e;
  ASSERT_EQ(lzh::ReadHeader(source, 0, e), HeaderStatus::kOk);
  EXPECT_EQ(e.packedSize, 3u);
  EXPECT_EQ(e.dataOffset, firstHeader);
  source.Seek(e.dataOffset + e.packedSize);
  ASSERT_EQ(lzh::ReadHeader(source, e.dataOffset + e.packedSize, e), HeaderStatus::kOk);
  EXPECT_EQ(e.path, "B.TXT");
  EXPECT_EQ(e.headerOffset, firstHeader + 3);
  EXPECT_EQ(lzh::ReadHeader(source, 0, e), HeaderStatus::kEnd);
}

TEST(Header, EveryTruncationIsReported) {
  HeaderFields level3;
  level3.level = 3;
  level3.exts = {{0x01, "NAME"}};
  const Bytes level1Header(kDosLevel1.begin(), kDosLevel1.begin() + 59);
  for (const Bytes& whole : {kDosLevel0, level1Header, kDosLevel2, BuildHeader(level3)}) {
    for (size_t cut = 1; cut < whole.size(); ++cut) {
      Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
      Entry e;
      EXPECT_EQ(Read(part, e), HeaderStatus::kTruncated)
          << "cut at " << cut << " of " << whole.size();
    }
  }
  Entry e;
  EXPECT_EQ(Read({}, e), HeaderStatus::kEnd);
  EXPECT_EQ(Read({0}, e), HeaderStatus::kEnd);
}

// Yields one header, then extended headers of the largest size for ever.
class EndlessExtensions : public lzh::ByteSource {
 public:
  explicit EndlessExtensions(Bytes header) : header_(std::move(header)) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i, ++pos_) {
      if (pos_ < header_.size()) {
        buffer[i] = header_[pos_];
        continue;
      }
      size_t at = (pos_ - header_.size()) % 0xFFFF;  // type, 65532 bytes, next size 0xFFFF
      buffer[i] = at == 0 ? 0x7F : at >= 0xFFFD ? 0xFF : 'x';
    }
    return static_cast<int32_t>(count);
  }
  size_t pos_ = 0;

 private:
  Bytes header_;
};

// A level 1 header may claim a skip size of 4 GB and chain 65535-byte extended headers through
// it; the reader has to give up long before that.
TEST(Header, EndlessExtensionChainStops) {
  HeaderFields fields;
  fields.headerCrc = false;
  Bytes h = BuildHeader(fields);
  for (int i = 7; i < 11; ++i) h[i] = 0xFF;
  h[h[0]] = h[h[0] + 1] = 0xFF;
  lzh_test::FixChecksum(h);
  EndlessExtensions source(h);
  Entry e;
  EXPECT_EQ(lzh::ReadHeader(source, 0, e), HeaderStatus::kBadHeader);
  EXPECT_LT(source.pos_, 4u << 20);
}

TEST(Header, DamagedHeaders) {
  auto level1 = [](std::function<void(HeaderFields&)> edit) {
    HeaderFields fields;
    fields.name = "F";
    fields.exts = {{0x02, "DIR\xFF"}};
    edit(fields);
    return BuildHeader(fields);
  };
  auto patched = [](Bytes b, size_t at, uint8_t value, bool fixChecksum) {
    b[at] = value;
    if (fixChecksum) lzh_test::FixChecksum(b);
    return b;
  };
  const Bytes good1 = level1([](HeaderFields&) {});
  HeaderFields spec2;
  spec2.level = 2;
  spec2.exts = {{0x01, "FILE"}};
  const Bytes good2 = BuildHeader(spec2);

  struct Case {
    const char* what;
    Bytes bytes;
    HeaderStatus expected;
  } cases[] = {
      {"level 0 checksum", patched(kDosLevel0, 1, 0x9C, false), HeaderStatus::kBadChecksum},
      {"level 0 name byte", patched(kDosLevel0, 25, 'x', false), HeaderStatus::kBadChecksum},
      {"level 1 checksum", patched(good1, 1, static_cast<uint8_t>(good1[1] + 1), false),
       HeaderStatus::kBadChecksum},
      {"level 1 directory byte", patched(good1, good1.size() - 5, 'x', false),
       HeaderStatus::kBadHeaderCrc},
      {"level 2 name byte", patched(good2, good2.size() - 4, 'x', false),
       HeaderStatus::kBadHeaderCrc},
      {"unknown level", patched(kDosLevel0, 20, 4, true), HeaderStatus::kBadHeader},
      {"level 0 name longer than the header", patched(kDosLevel0, 21, 11, true),
       HeaderStatus::kBadHeader},
      {"level 0 header shorter than its fields", patched(kDosLevel0, 0, 19, false),
       HeaderStatus::kBadHeader},
      {"level 2 size below its fields", patched(good2, 0, 25, false), HeaderStatus::kBadHeader},
      {"level 2 chain past the size", patched(good2, 0, static_cast<uint8_t>(good2[0] - 3), false),
       HeaderStatus::kBadHeader},
      {"level 3 word size",
       [] {
         HeaderFields s;
         s.level = 3;
         Bytes b = BuildHeader(s);
         b[0] = 2;
         return b;
       }(),
       HeaderStatus::kBadHeader},
      {"name longer than any path", level1([](HeaderFields& s) {
         s.exts = {{0x01, std::string(5000, 'n')}};
       }),
       HeaderStatus::kBadHeader},
  };
  for (const Case& c : cases) {
    Entry e;
    EXPECT_EQ(Read(c.bytes, e), c.expected) << c.what;
    // Read without the header CRC, a header whose damage only the CRC shows reads as whole;
    // every other damage is found all the same.
    MemorySource source(c.bytes, 0xFFFFFFFF);
    const HeaderStatus unchecked =
        c.expected == HeaderStatus::kBadHeaderCrc ? HeaderStatus::kOk : c.expected;
    EXPECT_EQ(lzh::ReadHeader(source, 0, e, false), unchecked) << c.what;
  }

  // An extended header too small to hold its own type and size field.
  Bytes tiny = good1;
  size_t firstSize = tiny[0];
  tiny[firstSize] = 2;
  tiny[firstSize + 1] = 0;
  lzh_test::FixChecksum(tiny);
  Entry e;
  EXPECT_EQ(Read(tiny, e), HeaderStatus::kBadHeader);

  // Extended headers longer than the skip size that should contain them.
  Bytes overlong = good1;
  overlong[7] = 3;
  overlong[8] = overlong[9] = overlong[10] = 0;
  lzh_test::FixChecksum(overlong);
  EXPECT_EQ(Read(overlong, e), HeaderStatus::kBadHeader);

  lzh_test::FailingSource failing;
  EXPECT_EQ(lzh::ReadHeader(failing, 0, e), HeaderStatus::kReadError);
}

// Extension 0x42 (UNLHA32's, written by jlha): 64-bit packed and original sizes in place of
// the base header's 32-bit ones; at level 1 its packed size is the skip size, extended headers
// included, as the base field's is.
TEST(Header, Extension0x42StatesSizesOf4GBAndMore) {
  auto sizes = [](uint64_t packed, uint64_t original) {
    std::string payload;
    for (int i = 0; i < 8; ++i) payload += static_cast<char>(packed >> (8 * i));
    for (int i = 0; i < 8; ++i) payload += static_cast<char>(original >> (8 * i));
    return Ext{0x42, payload};
  };
  struct Case {
    const char* what;
    HeaderFields fields;
    HeaderStatus status;
    uint64_t packed;
    uint64_t original;
  };
  HeaderFields level2;
  level2.level = 2;
  level2.method = "-lh0-";
  level2.dataSize = 1;  // the lower halves of 4,294,967,297
  level2.originalSize = 1;
  level2.exts = {{0x01, "BIG.DAT"}, sizes(4294967297u, 4294967297u)};
  HeaderFields level2Packed = level2;
  level2Packed.method = "-lh5-";
  level2Packed.exts[1] = sizes(123456, 0x500000000u);
  HeaderFields level1 = level2;
  level1.level = 1;
  level1.name = "BIG.DAT";
  level1.exts = {sizes(4294967297u + 5 + 19, 4294967298u)};  // 0x00 and 0x42 counted
  HeaderFields level1Short = level1;
  level1Short.exts = {sizes(10, 4294967298u)};  // smaller than its own extended headers
  HeaderFields shortPayload = level2;
  shortPayload.exts[1].payload.resize(8);  // not the 16 bytes of the extension: skipped
  const Case cases[] = {
      {"level 2", level2, HeaderStatus::kOk, 4294967297u, 4294967297u},
      {"level 2 compressed", level2Packed, HeaderStatus::kOk, 123456, 0x500000000u},
      {"level 1", level1, HeaderStatus::kOk, 4294967297u, 4294967298u},
      {"level 1 skip size short of its chain", level1Short, HeaderStatus::kBadHeader, 0, 0},
      {"payload of 8 bytes", shortPayload, HeaderStatus::kOk, 1, 1},
  };
  for (const Case& c : cases) {
    Entry e;
    EXPECT_EQ(Read(BuildHeader(c.fields), e), c.status) << c.what;
    if (c.status != HeaderStatus::kOk) continue;
    EXPECT_EQ(e.packedSize, c.packed) << c.what;
    EXPECT_EQ(e.originalSize, c.original) << c.what;
    EXPECT_EQ(e.path, "BIG.DAT") << c.what;
  }
}

TEST(Header, StatusTextsAreDistinct) {
  const HeaderStatus all[] = {HeaderStatus::kOk,           HeaderStatus::kEnd,
                              HeaderStatus::kTruncated,    HeaderStatus::kBadChecksum,
                              HeaderStatus::kBadHeaderCrc, HeaderStatus::kBadHeader,
                              HeaderStatus::kTooLarge,     HeaderStatus::kReadError};
  for (HeaderStatus a : all) {
    for (HeaderStatus b : all) {
      if (a != b) {
        EXPECT_STRNE(lzh::HeaderStatusText(a), lzh::HeaderStatusText(b));
      }
    }
  }
}

// A level 0 or 1 name length that runs past the base header: the name is not read from beyond
// it (a stack buffer; the header fuzzer found it under AddressSanitizer).
TEST(Header, ANameLongerThanTheBaseHeaderIsRefused) {
  const Bytes level1Header(kDosLevel1.begin(), kDosLevel1.begin() + 59);
  for (const Bytes& whole : {kDosLevel0, level1Header}) {
    Bytes h = whole;
    h[21] = 0xFF;
    lzh_test::FixChecksum(h);
    h.resize(h.size() + 300, 'x');
    Entry e;
    EXPECT_EQ(Read(h, e), HeaderStatus::kBadHeader) << "level " << int{whole[20]};
  }
}

}  // namespace
