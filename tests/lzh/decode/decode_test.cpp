#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "decode_support.h"
#include "lzh/codec.h"
#include "lzh/crc16.h"
#include "lzh/decode_internal.h"

namespace {

using lzh::DecodeStatus;
using lzh_test::Bytes;
using lzh_test::DecodeBytes;
using lzh_test::LzhCorpusPath;
using lzh_test::ReadFile;

struct Stream {
  const char* method;
  const char* file;
  uint32_t window;  // the method's dictionary (for -lh0-, a copy buffer)
};

// Raw streams of one 18,092-byte text, made by other archivers.
const Stream kStreams[] = {
    {"-lh0-", "lh0.bin", 4096},  {"-lh1-", "lh1.bin", 4096},  {"-lh5-", "lh5.bin", 8192},
    {"-lh6-", "lh6.bin", 32768}, {"-lh7-", "lh7.bin", 65536}, {"-lzs-", "lzs.bin", 2048},
    {"-lz5-", "lz5.bin", 4096},
};

const Bytes& Original() {
  static const Bytes original = ReadFile(LzhCorpusPath("compressed/lh0.bin"));
  return original;
}

Bytes Packed(const Stream& s) {
  return ReadFile(LzhCorpusPath(std::string("compressed/") + s.file));
}

uint32_t Size(const Bytes& b) {
  return static_cast<uint32_t>(b.size());
}

TEST(Decode, CorpusStreams) {
  ZP_NEEDS_LZH_CORPUS();
  ASSERT_EQ(Original().size(), 18092u);
  const uint16_t expectedCrc = lzh::Crc16(0, Original().data(), Original().size());
  for (const Stream& s : kStreams) {
    Bytes packed = Packed(s);
    ASSERT_FALSE(packed.empty()) << s.file;
    // Whole reads, and a source that hands out one byte per call.
    for (uint32_t chunk : {0xFFFFFFFFu, 1u}) {
      lzh_test::DecodeResult r = DecodeBytes(s.method, packed, Size(Original()), chunk);
      ASSERT_EQ(r.status, DecodeStatus::kOk) << s.method << " chunk " << chunk;
      EXPECT_TRUE(r.data == Original()) << s.method << " chunk " << chunk;
      EXPECT_EQ(r.crc, expectedCrc) << s.method;
    }
  }
}

// The decoders hand out at most their ring at a time (twice the window where matches are copied
// in pieces) and leave the source at the end of the packed data, even where the stream ends
// well before it: the next header starts there, and bytes after it must stay unread.
TEST(Decode, StreamsThroughWindowAndEndsAtPackedSize) {
  ZP_NEEDS_LZH_CORPUS();
  for (const Stream& s : kStreams) {
    Bytes packed = Packed(s);
    if (std::string(s.method) != "-lh0-") packed.insert(packed.end(), 5000, 0x5A);
    const uint32_t packedSize = Size(packed);
    packed.insert(packed.end(), {0xAB, 0xCD, 0xEF});
    lzh_test::MemorySource source(packed);
    lzh_test::VectorSink sink;
    uint16_t crc = 0;
    ASSERT_EQ(
        lzh::Decode(lzh::MethodFromId(s.method), source, packedSize, Size(Original()), sink, crc),
        DecodeStatus::kOk)
        << s.method;
    EXPECT_EQ(source.Position(), packedSize) << s.method;
    EXPECT_TRUE(sink.data == Original()) << s.method;
    EXPECT_LE(sink.largestWrite, (lzh::kCopyPiece > 0 ? 2 : 1) * s.window) << s.method;
  }
}

TEST(Decode, TruncatedAndOverstatedStreams) {
  ZP_NEEDS_LZH_CORPUS();
  for (const Stream& s : kStreams) {
    if (std::string(s.method) == "-lh0-") continue;
    Bytes packed = Packed(s);
    Bytes half(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    EXPECT_EQ(DecodeBytes(s.method, half, Size(Original())).status, DecodeStatus::kTruncated)
        << s.method;
    // The stream stops short of a stated size larger than it holds.
    EXPECT_EQ(DecodeBytes(s.method, packed, Size(Original()) + 5000).status,
              DecodeStatus::kTruncated)
        << s.method;
    // A source that ends before the stated packed size is a truncated member as well.
    lzh_test::MemorySource source(half);
    lzh_test::VectorSink sink;
    uint16_t crc;
    EXPECT_EQ(
        lzh::Decode(lzh::MethodFromId(s.method), source, Size(packed), Size(Original()), sink, crc),
        DecodeStatus::kTruncated)
        << s.method;
  }
}

// A stated size short of what the stream holds ends the output there, within a match or not,
// and the CRC is that of the bytes that came out: the stream is not to blame for the cut.
TEST(Decode, StatedSizeShorterThanTheStream) {
  for (const Stream& s : kStreams) {
    if (std::string(s.method) == "-lh0-") continue;
    const Bytes packed = Packed(s);
    for (uint32_t size = Size(Original()) - 300; size < Size(Original()); size += 7) {
      lzh_test::DecodeResult r = DecodeBytes(s.method, packed, size);
      ASSERT_EQ(r.status, DecodeStatus::kOk)
          << s.method << " size " << size << ": " << lzh::DecodeStatusText(r.status);
      ASSERT_TRUE(std::equal(r.data.begin(), r.data.end(), Original().begin()) &&
                  r.data.size() == size)
          << s.method << " size " << size;
      EXPECT_EQ(r.crc, lzh::Crc16(0, Original().data(), size)) << s.method << " size " << size;
    }
  }
}

// Damaged streams must end with some status, never run past the stated size, and never crash
// (the sanitizer build checks the last part).
TEST(Decode, DamagedStreamsStayInBounds) {
  ZP_NEEDS_LZH_CORPUS();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const Stream& s : kStreams) {
    const Bytes packed = Packed(s);
    for (int round = 0; round < 150; ++round) {
      Bytes damaged = packed;
      for (int hits = 1 + round % 3; hits > 0; --hits) {
        damaged[next() % damaged.size()] ^= static_cast<uint8_t>(1 + next() % 255);
      }
      lzh_test::DecodeResult r = DecodeBytes(s.method, damaged, Size(Original()));
      EXPECT_LE(r.data.size(), Original().size()) << s.method << " round " << round;
      if (r.status == DecodeStatus::kOk) {
        EXPECT_EQ(r.data.size(), Original().size()) << s.method << " round " << round;
      } else {
        EXPECT_TRUE(r.status == DecodeStatus::kCorrupt || r.status == DecodeStatus::kTruncated)
            << s.method << " round " << round << ": " << lzh::DecodeStatusText(r.status);
      }
    }
  }
}

TEST(Decode, StoredAndEmptyMembers) {
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  const uint16_t crc = lzh::Crc16(0, text.data(), text.size());
  struct Case {
    const char* what;
    const char* method;
    Bytes packed;
    uint32_t originalSize;
    DecodeStatus status;
    size_t outputSize;
  } cases[] = {
      {"stored", "-lh0-", text, 5, DecodeStatus::kOk, 5},
      {"LArc stored", "-lz4-", text, 5, DecodeStatus::kOk, 5},
      {"stored, packed size short", "-lh0-", text, 6, DecodeStatus::kTruncated, 5},
      {"stored, packed size over", "-lh0-", text, 4, DecodeStatus::kCorrupt, 0},
      {"empty compressed member", "-lh1-", {}, 0, DecodeStatus::kOk, 0},
      {"empty member with stray data", "-lh5-", text, 0, DecodeStatus::kOk, 0},
      {"directory", "-lhd-", {}, 0, DecodeStatus::kOk, 0},
      {"directory claiming data", "-lhd-", {}, 5, DecodeStatus::kCorrupt, 0},
  };
  for (const Case& c : cases) {
    lzh_test::DecodeResult r = DecodeBytes(c.method, c.packed, c.originalSize);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.data.size(), c.outputSize) << c.what;
    if (r.status == DecodeStatus::kOk) {
      EXPECT_EQ(r.crc, c.outputSize == 0 ? 0 : crc) << c.what;
    }
  }
}

TEST(Decode, MethodIds) {
  struct Case {
    const char* id;
    lzh::Method method;
  } cases[] = {
      {"-lh0-", lzh::Method::kLh0},         {"-lh1-", lzh::Method::kLh1},
      {"-lh4-", lzh::Method::kLh4},         {"-lh5-", lzh::Method::kLh5},
      {"-lh6-", lzh::Method::kLh6},         {"-lh7-", lzh::Method::kLh7},
      {"-lzs-", lzh::Method::kLzs},         {"-lz5-", lzh::Method::kLz5},
      {"-lz4-", lzh::Method::kLz4},         {"-lhd-", lzh::Method::kLhd},
      {"-lh2-", lzh::Method::kUnsupported}, {"-lhx-", lzh::Method::kUnsupported},
      {"-pm2-", lzh::Method::kUnsupported}, {"-LH5-", lzh::Method::kUnsupported},
      {"-lh5", lzh::Method::kUnsupported},  {"", lzh::Method::kUnsupported},
  };
  for (const Case& c : cases) EXPECT_EQ(lzh::MethodFromId(c.id), c.method) << c.id;
}

// An unsupported member leaves the source at its end, so the next member can still be read.
TEST(Decode, UnsupportedMethodSkipsItsData) {
  ZP_NEEDS_LZH_CORPUS();
  const Bytes packed = ReadFile(LzhCorpusPath("compressed/pm2.bin"));
  lzh_test::MemorySource source(packed);
  lzh_test::VectorSink sink;
  uint16_t crc = 1;
  EXPECT_EQ(lzh::Decode(lzh::MethodFromId("-pm2-"), source, Size(packed), 18092, sink, crc),
            DecodeStatus::kUnsupportedMethod);
  EXPECT_TRUE(sink.data.empty());
  EXPECT_EQ(source.Position(), packed.size());
}

TEST(Decode, ReadAndWriteErrors) {
  ZP_NEEDS_LZH_CORPUS();
  for (const Stream& s : kStreams) {
    lzh_test::FailingSource failing;
    lzh_test::VectorSink sink;
    uint16_t crc;
    EXPECT_EQ(lzh::Decode(lzh::MethodFromId(s.method), failing, 100, 1000, sink, crc),
              DecodeStatus::kReadError)
        << s.method;

    const Bytes packed = Packed(s);
    lzh_test::MemorySource source(packed);
    lzh_test::VectorSink refusing;
    refusing.failAfter_ = 10000;
    EXPECT_EQ(lzh::Decode(lzh::MethodFromId(s.method), source, Size(packed), Size(Original()),
                          refusing, crc),
              DecodeStatus::kWriteError)
        << s.method;
  }
}

TEST(Decode, StatusTextsAreDistinct) {
  const DecodeStatus all[] = {DecodeStatus::kOk,        DecodeStatus::kUnsupportedMethod,
                              DecodeStatus::kCorrupt,   DecodeStatus::kTruncated,
                              DecodeStatus::kReadError, DecodeStatus::kWriteError};
  for (DecodeStatus a : all) {
    for (DecodeStatus b : all) {
      if (a != b) {
        EXPECT_STRNE(lzh::DecodeStatusText(a), lzh::DecodeStatusText(b));
      }
    }
  }
}

}  // namespace
