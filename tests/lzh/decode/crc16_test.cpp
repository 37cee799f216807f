#include "lzh/crc16.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
