#include "lzh/crc16.h"

#include <array>

namespace lzh {
namespace {

// kTable[k][b] is the CRC, from 0, of the byte b followed by k zero bytes. With the eight
// tables a block of eight bytes costs eight independent look-ups instead of a chain of eight
// dependent ones; the CRC runs over every header the archiver walks past and all data it
// unpacks. Built at compile time, 4 KB of read-only data and no start-up code on DOS.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[0][i] = static_cast<uint16_t>(crc);
  }
  for (unsigned k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned prev = table[k - 1][i];
      table[k][i] = static_cast<uint16_t>((prev >> 8) ^ table[0][prev & 0xFF]);
    }
  return table;
}

constexpr Tables kTable = MakeTables();

}  // namespace

uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t length) {
  unsigned value = crc;
  // The register is 16 bits wide, so it meets only the block's first two bytes; the other six
  // enter the sum unchanged. Bytes are read one at a time: no alignment or byte order assumed.
  for (; length >= 8; length -= 8, data += 8) {
    const unsigned low = (value ^ data[0]) & 0xFF;
    const unsigned high = ((value >> 8) ^ data[1]) & 0xFF;
    value = static_cast<unsigned>(kTable[7][low] ^ kTable[6][high] ^ kTable[5][data[2]] ^
                                  kTable[4][data[3]] ^ kTable[3][data[4]] ^ kTable[2][data[5]] ^
                                  kTable[1][data[6]] ^ kTable[0][data[7]]);
  }
  for (; length > 0; --length) value = (value >> 8) ^ kTable[0][(value ^ *data++) & 0xFF];
  return static_cast<uint16_t>(value);
}

}  // namespace lzh
