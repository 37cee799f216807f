#include "lzh/crc16.h"

#include <array>

namespace lzh {
namespace {

// One entry per byte value, built at compile time so that the table sits in read-only data and
// costs no start-up code on DOS.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t length) {
  unsigned value = crc;
  for (size_t i = 0; i < length; ++i) value = (value >> 8) ^ kTable[(value ^ data[i]) & 0xFF];
  return static_cast<uint16_t>(value);
}

}  // namespace lzh
