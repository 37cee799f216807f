// BuildHeader: byte for byte what DOS LHA wrote for the same members, and every header read
// back by the library's reader, with the edge cases of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "encode_support.h"
#include "lzh/header.h"
#include "lzh_corpus.h"

namespace lzh_encode_test {
namespace {

using lzh::Entry;
using lzh::HeaderStatus;

// Reads headers from memory and skips the data after each.
class ArchiveReader : public lzh::ByteSource {
 public:
  explicit ArchiveReader(const Bytes& data) : data_(data) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    size_t n = std::min<size_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<int32_t>(n);
  }
  // The members of the archive with the bytes of each header.
  std::vector<std::pair<Entry, Bytes>> Members() {
    std::vector<std::pair<Entry, Bytes>> members;
    for (;;) {
      Entry entry;
      uint32_t at = static_cast<uint32_t>(pos_);
      if (lzh::ReadHeader(*this, at, entry) != HeaderStatus::kOk) break;
      members.emplace_back(entry, Bytes(data_.begin() + at, data_.begin() + entry.dataOffset));
      pos_ = entry.dataOffset + entry.packedSize;
    }
    return members;
  }

 private:
  const Bytes& data_;
  size_t pos_ = 0;
};

Bytes Corpus(const std::string& name) {
  return ReadFile(zp_test::LzhCorpusPath(name));
}

Bytes Build(const Entry& entry) {
  std::string header;
  EXPECT_TRUE(lzh::BuildHeader(entry, header)) << entry.path;
  return Bytes(header.begin(), header.end());
}

Entry ReadBack(const Bytes& header, HeaderStatus expected = HeaderStatus::kOk) {
  Bytes withData = header;
  ArchiveReader reader(withData);
  Entry entry;
  EXPECT_EQ(lzh::ReadHeader(reader, 0, entry), expected);
  return entry;
}

// The same members as DOS LHA 2.13 and 2.55 archived them: level 1 without and with a stored
// path, level 2, stored and compressed.
TEST(BuildHeader, MatchesDosLhaByteForByte) {
  ZP_NEEDS_LZH_CORPUS();
  for (const char* name :
       {"lha213/subdir.lzh", "lha213/lh5.lzh", "lhats_dos255/D_H1.LZH", "lhats_dos255/Z_H1.LZH",
        "lhats_dos255/D_H2.LZH", "lhats_dos255/Z_H2.LZH"}) {
    Bytes archive = Corpus(std::string("archives/") + name);
    ArchiveReader reader(archive);
    auto members = reader.Members();
    ASSERT_FALSE(members.empty()) << name;
    for (const auto& [entry, bytes] : members) {
      EXPECT_EQ(Build(entry), bytes) << name << " " << entry.path;
    }
  }
}

// DOS LHA with no time zone set writes its local time as if it were UTC; the level 1 archive
// of the same files carries that local time, so each level 1 member rebuilt at level 2 must
// give DOS LHA's level 2 header exactly.
TEST(BuildHeader, Level2TimeIsTheDosTimeReadAsUtc) {
  ZP_NEEDS_LZH_CORPUS();
  for (const char* pair : {"D", "Z"}) {
    Bytes one = Corpus(std::string("archives/lhats_dos255/") + pair + "_H1.LZH");
    Bytes two = Corpus(std::string("archives/lhats_dos255/") + pair + "_H2.LZH");
    ArchiveReader oneReader(one);
    ArchiveReader twoReader(two);
    auto ones = oneReader.Members();
    auto twos = twoReader.Members();
    ASSERT_EQ(ones.size(), twos.size());
    for (size_t i = 0; i < ones.size(); ++i) {
      Entry entry = ones[i].first;
      entry.level = 2;
      EXPECT_EQ(Build(entry), twos[i].second) << entry.path;
    }
  }
}

struct RoundTripCase {
  const char* label;
  uint8_t level;
  std::string path;
  const char* method;
  uint8_t attribute;
  uint16_t unixMode;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.label;
}

class HeaderRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(HeaderRoundTrip, ReadsBackAsWritten) {
  const RoundTripCase& c = GetParam();
  Entry entry;
  entry.level = c.level;
  entry.path = c.path;
  std::memcpy(entry.method, c.method, 6);
  entry.attribute = c.attribute;
  entry.unixMode = c.unixMode;
  entry.packedSize = 1234567;
  entry.originalSize = 7654321;
  entry.crc = 0xBEEF;
  entry.dosDateTime = 0x5A2E6C21;
  Bytes header = Build(entry);
  ASSERT_FALSE(header.empty());
  EXPECT_NE(header[0], 0) << "a header starting with 0 reads as the end of the archive";
  Entry back = ReadBack(header);
  EXPECT_EQ(back.path, entry.path);
  EXPECT_STREQ(back.method, entry.method);
  EXPECT_EQ(back.level, entry.level);
  EXPECT_EQ(back.packedSize, entry.packedSize);
  EXPECT_EQ(back.originalSize, entry.originalSize);
  EXPECT_EQ(back.crc, entry.crc);
  EXPECT_EQ(back.dosDateTime, entry.dosDateTime);
  EXPECT_EQ(back.attribute, entry.attribute);
  EXPECT_EQ(back.unixMode, entry.unixMode);
  EXPECT_EQ(back.osId, 'M');
  EXPECT_EQ(back.dataOffset, header.size());
}

const std::string kLongName = std::string(240, 'N') + ".TXT";

INSTANTIATE_TEST_SUITE_P(
    Layouts, HeaderRoundTrip,
    ::testing::Values(RoundTripCase{"l1_plain", 1, "README.TXT", "-lh5-", 0x20, 0},
                      RoundTripCase{"l1_nested", 1, "APP/DATA/SUB/FILE.DAT", "-lh5-", 0x20, 0},
                      RoundTripCase{"l1_directory", 1, "APP/DATA/", "-lhd-", 0x10, 0},
                      RoundTripCase{"l1_read_only", 1, "APP/README.TXT", "-lh0-", 0x21, 0},
                      RoundTripCase{"l1_long_name_in_ext", 1, "APP/" + kLongName, "-lh5-", 0x20, 0},
                      RoundTripCase{"l1_unix_mode", 1, "BIN/TOOL", "-lh5-", 0x20, 0100755},
                      RoundTripCase{"l2_plain", 2, "README.TXT", "-lh5-", 0x20, 0},
                      RoundTripCase{"l2_nested", 2, "APP/DATA/SUB/FILE.DAT", "-lh7-", 0x20, 0},
                      RoundTripCase{"l2_directory", 2, "APP/DATA/", "-lhd-", 0x10, 0},
                      RoundTripCase{"l2_hidden", 2, "APP/HIDDEN.SYS", "-lh0-", 0x22, 0},
                      RoundTripCase{"l2_long_name", 2, "APP/" + kLongName, "-lh6-", 0x20, 0}));

// Level 2 keeps its total size in two bytes at the front; when the low byte would be 0 a
// padding byte goes in, so that no header can start with the end mark. Every name length
// around the sizes 256 and 512 reads back, and the header grows by one byte per name byte
// except where the padding took that byte in advance.
TEST(BuildHeader, Level2PadsWhenTheSizeWouldEndIn0) {
  int padded = 0;
  size_t previous = 0;
  for (size_t length = 200; length < 520; ++length) {
    Entry entry;
    entry.level = 2;
    entry.path = "D/" + std::string(length, 'X');
    Bytes header = Build(entry);
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header[0] | header[1] << 8, static_cast<int>(header.size()));
    EXPECT_NE(header[0], 0) << length;
    if (header.size() == previous) ++padded;
    previous = header.size();
    EXPECT_EQ(ReadBack(header).path, entry.path) << length;
  }
  EXPECT_EQ(padded, 2);
}

// Sizes of 4 GB and more go into extension 0x42, packed then original size in 8 bytes each,
// with their lower halves in the base header; smaller sizes get no such extension.
TEST(BuildHeader, Level2CarriesSizesOf4GBAndMoreInExtension0x42) {
  struct Case {
    uint64_t packed;
    uint64_t original;
  };
  const Case cases[] = {{4294967297u, 4294967297u},
                        {1000, 4294967296u},
                        {5000000000u, 6000000000u},
                        {0xFFFFFFFFu, 0xFFFFFFFFu},
                        {12345, 0x123456789ABCDEFu}};
  for (const Case& c : cases) {
    Entry entry;
    entry.level = 2;
    entry.path = "BIG/HUGE.DAT";
    std::memcpy(entry.method, "-lh5-", 6);
    entry.packedSize = c.packed;
    entry.originalSize = c.original;
    Bytes header = Build(entry);
    Entry back = ReadBack(header);
    EXPECT_EQ(back.packedSize, c.packed) << c.original;
    EXPECT_EQ(back.originalSize, c.original) << c.original;
    EXPECT_EQ(back.path, entry.path);
    uint32_t low = header[7] | header[8] << 8 | header[9] << 16 | uint32_t{header[10]} << 24;
    EXPECT_EQ(low, static_cast<uint32_t>(c.packed));
    low = header[11] | header[12] << 8 | header[13] << 16 | uint32_t{header[14]} << 24;
    EXPECT_EQ(low, static_cast<uint32_t>(c.original));
    // The extension as a whole: size 19 (type, 16 bytes, next size), type 0x42, the sizes.
    Bytes ext = {0x42};
    for (int i = 0; i < 8; ++i) ext.push_back(static_cast<uint8_t>(c.packed >> (8 * i)));
    for (int i = 0; i < 8; ++i) ext.push_back(static_cast<uint8_t>(c.original >> (8 * i)));
    const bool wide = c.packed > 0xFFFFFFFFu || c.original > 0xFFFFFFFFu;
    EXPECT_EQ(std::search(header.begin(), header.end(), ext.begin(), ext.end()) != header.end(),
              wide)
        << c.original;
    entry.level = 1;
    std::string level1;
    if (wide) {
      EXPECT_FALSE(lzh::BuildHeader(entry, level1)) << "level 1 holds 32-bit sizes only";
    }
  }
}

TEST(BuildHeader, RefusesWhatNoHeaderCanCarry) {
  struct Case {
    const char* label;
    uint8_t level;
    std::string path;
    uint32_t packedSize;
  };
  const Case cases[] = {
      {"empty path", 1, "", 0},
      {"leading separator", 1, "/ROOT.TXT", 0},
      {"empty component", 2, "A//B.TXT", 0},
      {"0xFF would read as a separator", 1,
       "A\xFF"
       "B/C.TXT",
       0},
      {"NUL in the name", 2, std::string("A\0B", 3), 0},
      {"level 0 is not written", 0, "A.TXT", 0},
      {"level 3 is not written", 3, "A.TXT", 0},
      {"level 2 size past 64 KiB", 2, std::string(70000, 'L'), 0},
      // The level 1 skip size holds the data and the extended headers in 32 bits.
      {"level 1 skip size overflow", 1, "DIR/A.TXT", 0xFFFFFFF8u},
  };
  for (const Case& c : cases) {
    Entry entry;
    entry.level = c.level;
    entry.path = c.path;
    entry.packedSize = c.packedSize;
    std::string header = "stale";
    EXPECT_FALSE(lzh::BuildHeader(entry, header)) << c.label;
  }
}

// Level 2 seconds against the C library's own conversion, at the edges of the calendar and of
// 32 bits: DOS dates reach 2107, a 32-bit time only early 2106, and must not wrap.
TEST(BuildHeader, Level2TimeAgreesWithTheCLibrary) {
  struct Date {
    int year, month, day, hour, minute, second;
  };
  const Date dates[] = {
      {1980, 1, 1, 0, 0, 0},   {1999, 12, 31, 23, 59, 58}, {2000, 2, 29, 12, 0, 0},
      {2000, 3, 1, 0, 0, 0},   {2024, 2, 29, 23, 59, 58},  {2038, 1, 19, 3, 14, 8},
      {2100, 2, 28, 1, 2, 4},  {2100, 3, 1, 1, 2, 4},      {2106, 2, 7, 6, 28, 14},
      {2106, 2, 7, 6, 28, 16}, {2107, 12, 31, 23, 59, 58}};
  for (const Date& d : dates) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    int64_t seconds = timegm(&tm);
    uint32_t expected = seconds > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);

    Entry entry;
    entry.level = 2;
    entry.path = "T.DAT";
    entry.dosDateTime = static_cast<uint32_t>((d.year - 1980) << 9 | d.month << 5 | d.day) << 16 |
                        static_cast<uint32_t>(d.hour << 11 | d.minute << 5 | d.second / 2);
    Bytes header = Build(entry);
    uint32_t stored =
        header[15] | header[16] << 8 | header[17] << 16 | static_cast<uint32_t>(header[18]) << 24;
    EXPECT_EQ(stored, expected) << d.year << "-" << d.month << "-" << d.day;
  }
}

}  // namespace
}  // namespace lzh_encode_test
