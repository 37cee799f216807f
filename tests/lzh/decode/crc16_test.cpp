#include "lzh/crc16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CrcCase {
  std::string data;
  uint16_t crc;
};

uint16_t CrcOf(const std::string& s) {
  return lzh::Crc16(0, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The check value of CRC-16/ARC, and CRCs that DOS LHA 2.13 and 2.55 stored for known data.
TEST(Crc16, KnownVectors) {
  const CrcCase cases[] = {
      {"", 0x0000},
      {"123456789", 0xBB3D},
      {"x", 0x2200},
      {"hello world\n", 0x9778},
      {std::string(30000, 'A'), 0x0378},
      {std::string(16, '\xFF'), 0x7040},
  };
  for (const CrcCase& c : cases) {
    EXPECT_EQ(CrcOf(c.data), c.crc) << "length " << c.data.size();
  }
}

// Decoders feed the CRC a window at a time: any split must give the CRC of the whole.
TEST(Crc16, ContinuesAcrossPieces) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t split : {size_t{0}, size_t{1}, size_t{255}, size_t{999}}) {
    uint16_t crc = lzh::Crc16(lzh::Crc16(0, bytes, split), bytes + split, data.size() - split);
    EXPECT_EQ(crc, CrcOf(data)) << "split at " << split;
  }
}

// The eight-at-a-time path must agree with the bit-by-bit definition whatever the length, the
// alignment of the start and the CRC carried in.
uint16_t BitwiseCrc16(uint16_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
  }
  return crc;
}

TEST(Crc16, MatchesBitwiseDefinitionForEveryLengthAndAlignment) {
  std::vector<uint8_t> buffer(320);
  uint32_t seed = 12345;
  for (uint8_t& b : buffer) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  for (uint16_t initial : {uint16_t{0}, uint16_t{0xBEEF}}) {
    for (size_t offset : {size_t{0}, size_t{1}, size_t{3}, size_t{5}, size_t{7}, size_t{8}}) {
      for (size_t length = 0; length <= 300; ++length) {
        const uint8_t* start = buffer.data() + offset;
        ASSERT_EQ(lzh::Crc16(initial, start, length), BitwiseCrc16(initial, start, length))
            << "initial " << initial << " offset " << offset << " length " << length;
      }
    }
  }
}

}  // namespace
