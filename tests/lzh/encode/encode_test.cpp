// Encode through the library's own decoder: every kind of input comes back byte for byte with
// the CRC the encoder reported, at the edges of blocks and windows, however the input arrives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "encode_support.h"
#include "lzh/codec.h"
#include "lzh/crc16.h"

namespace lzh_encode_test {
namespace {

using lzh::Method;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The data is made inside the test that uses it: each test runs in a process of its own.
struct InputCase {
  const char* label;
  Bytes (*make)();
};

void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.label;
}

const InputCase kInputs[] = {
    {"one_byte", [] { return Bytes{'x'}; }},
    // Two symbols of equal length: the code-length table has a single code.
    {"two_bytes",
     [] {
       return Bytes{'a', 'b'};
     }},
    {"all_zero_100k", [] { return Bytes(100000, 0); }},
    {"text_65535", [] { return Text(65535, 1); }},
    {"text_65536", [] { return Text(65536, 2); }},
    {"noise_65535", [] { return Noise(65535, 3); }},
    {"noise_65536", [] { return Noise(65536, 4); }},
    {"noise_65537", [] { return Noise(65537, 5); }},
    // Blocks of nothing but literals, then one of runs.
    {"noise_then_zeros",
     [] {
       return Concat({Noise(200000, 6), Bytes(1000, 0)});
     }},
    {"text_noise_zeros",
     [] {
       return Concat({Text(300000, 7), Noise(200000, 8), Bytes(100000, 0)});
     }},
    {"code_like_300k", [] { return CodeLike(300000, 9); }},
    {"skewed_literals", [] { return SkewedLiterals(); }},
    {"text_3m", [] { return Text(3000000, 10); }},
};

struct RoundTripCase {
  Method method;
  InputCase input;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << MethodId(c.method) << " ";
  PrintTo(c.input, os);
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (Method method : {Method::kLh5, Method::kLh6, Method::kLh7}) {
    for (const InputCase& input : kInputs) cases.push_back({method, input});
  }
  return cases;
}

class EncodeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(EncodeRoundTrip, DecodesToTheInputWithItsCrc) {
  const Bytes data = GetParam().input.make();
  Encoded encoded = EncodeBytes(GetParam().method, data);
  ASSERT_TRUE(encoded.result.ok);
  EXPECT_EQ(encoded.result.originalSize, data.size());
  EXPECT_EQ(encoded.result.packedSize, encoded.packed.size());
  EXPECT_EQ(encoded.result.crc, lzh::Crc16(0, data.data(), data.size()));
  Decoded decoded = DecodeBytes(GetParam().method, encoded.packed, encoded.result.originalSize);
  ASSERT_EQ(decoded.status, lzh::DecodeStatus::kOk) << lzh::DecodeStatusText(decoded.status);
  EXPECT_EQ(decoded.crc, encoded.result.crc);
  EXPECT_TRUE(decoded.data == data);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncodeRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& param) {
                           return MethodId(param.param.method).substr(1, 3) + "_" +
                                  param.param.input.label;
                         });

TEST(Encode, EmptyInputGivesNoData) {
  for (Method method : {Method::kLh0, Method::kLh5, Method::kLh7}) {
    Encoded encoded = EncodeBytes(method, {});
    EXPECT_TRUE(encoded.result.ok);
    EXPECT_EQ(encoded.result.originalSize, 0u);
    EXPECT_EQ(encoded.result.packedSize, 0u);
    EXPECT_EQ(encoded.result.crc, 0u);
    EXPECT_TRUE(encoded.packed.empty());
  }
}

TEST(Encode, StoreCopiesTheInput) {
  Bytes data = Concat({Text(70000, 11), Noise(30000, 12)});
  Encoded encoded = EncodeBytes(Method::kLh0, data, 1000);
  ASSERT_TRUE(encoded.result.ok);
  EXPECT_TRUE(encoded.packed == data);
  EXPECT_EQ(encoded.result.packedSize, data.size());
  EXPECT_EQ(encoded.result.crc, lzh::Crc16(0, data.data(), data.size()));
}

// The window slides on reads of any size; the output may not depend on how the input came.
TEST(Encode, SameOutputWhateverTheReadSizes) {
  Bytes data = Concat({Text(150000, 13), CodeLike(60000, 14), Noise(20000, 15), Text(50000, 16)});
  for (Method method : {Method::kLh5, Method::kLh7}) {
    Encoded whole = EncodeBytes(method, data);
    ASSERT_TRUE(whole.result.ok);
    for (uint32_t chunk : {1u, 7u, 255u, 4096u, 65537u}) {
      Encoded pieces = EncodeBytes(method, data, chunk);
      ASSERT_TRUE(pieces.result.ok) << chunk;
      EXPECT_TRUE(pieces.packed == whole.packed) << MethodId(method) << " reads of " << chunk;
    }
  }
}

// A block repeated exactly one window back is found; one byte farther it may not be, since
// the decoder could not reach it.
TEST(Encode, MatchesReachTheFarEdgeOfTheWindowAndNoFurther) {
  struct Window {
    Method method;
    size_t size;
  };
  for (Window w :
       {Window{Method::kLh5, 8192}, Window{Method::kLh6, 32768}, Window{Method::kLh7, 65536}}) {
    std::vector<size_t> packed;
    for (size_t distance : {w.size, w.size + 1}) {
      Bytes noise = Noise(distance, 17);
      Bytes data = Concat({noise, Bytes(noise.begin(), noise.begin() + 300)});
      Encoded encoded = EncodeBytes(w.method, data);
      ASSERT_TRUE(encoded.result.ok);
      Decoded decoded = DecodeBytes(w.method, encoded.packed, encoded.result.originalSize);
      ASSERT_EQ(decoded.status, lzh::DecodeStatus::kOk) << MethodId(w.method) << " " << distance;
      EXPECT_TRUE(decoded.data == data);
      packed.push_back(encoded.packed.size());
    }
    // 300 bytes as one match cost a few bytes; as literals, about 300. (Long noise is searched
    // only every few dozen bytes, so the match may start a little late.)
    EXPECT_LT(packed[0] + 200, packed[1]) << MethodId(w.method);
  }
}

TEST(Encode, RepetitionShrinksAndNoiseBarelyGrows) {
  Bytes block = Noise(1024, 18);
  Bytes repeated;
  for (int i = 0; i < 64; ++i) repeated.insert(repeated.end(), block.begin(), block.end());
  Encoded packedRepeat = EncodeBytes(Method::kLh5, repeated);
  ASSERT_TRUE(packedRepeat.result.ok);
  EXPECT_LT(packedRepeat.packed.size(), 2 * block.size());

  Bytes noise = Noise(300000, 19);
  Encoded packedNoise = EncodeBytes(Method::kLh5, noise);
  ASSERT_TRUE(packedNoise.result.ok);
  EXPECT_LT(packedNoise.packed.size(), noise.size() + noise.size() / 100);
}

TEST(Encode, ReadErrorFails) {
  Bytes data = Text(300000, 20);
  for (Method method : {Method::kLh0, Method::kLh5}) {
    for (size_t failAt : {size_t{0}, size_t{100000}}) {
      MemorySource source(data, 4096, failAt);
      MemorySink sink;
      EXPECT_FALSE(lzh::Encode(method, source, sink).ok) << MethodId(method) << " " << failAt;
    }
  }
}

// A sink that refuses (a full disk, or a caller that stops once the output is as large as the
// input) ends the encoding there rather than after the whole input.
TEST(Encode, WriteErrorFailsAndStopsWriting) {
  Bytes data = Concat({Text(600000, 21), Noise(600000, 22)});
  for (Method method : {Method::kLh0, Method::kLh5}) {
    MemorySource source(data, 65536);
    MemorySink sink(20000);
    EXPECT_FALSE(lzh::Encode(method, source, sink).ok) << MethodId(method);
    EXPECT_LE(sink.writesAfterRefusal, 1u) << MethodId(method);
  }
}

TEST(Encode, MethodsWithoutAnEncoderFail) {
  Bytes data = Text(1000, 23);
  for (Method method : {Method::kLh1, Method::kLh4, Method::kLzs, Method::kLhd}) {
    MemorySource source(data);
    MemorySink sink;
    EXPECT_FALSE(lzh::Encode(method, source, sink).ok);
    EXPECT_TRUE(sink.data.empty());
  }
}

}  // namespace
}  // namespace lzh_encode_test
