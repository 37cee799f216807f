#include "installer/package_checks.h"

#include "installer/package_layout.h"
#include "installer/state.h"
#include "screen/state.h"

namespace {

// The bytes from..to of the file against their sum; the two bytes at skip (-1: none) count as
// zeros.
Reading CheckRange(platform::File file, int32_t from, int32_t to, int32_t skip, int32_t expected) {
  uint16_t crc = 0xFFFF;
  uint8_t buffer[512];
  if (!platform::Seek(file, from)) return Reading::kFailed;
  for (int32_t at = from; at < to;) {
    const uint16_t count = static_cast<uint16_t>(to - at < 512 ? to - at : 512);
    uint16_t got = 0;
    if (!platform::Read(file, buffer, count, got)) return Reading::kFailed;
    if (got != count) return Reading::kDamaged;
    for (int32_t i = skip - at; skip >= 0 && i < skip - at + 2; ++i)
      if (i >= 0 && i < count) buffer[i] = 0;
    crc = Crc16(crc, buffer, count);
    at += count;
  }
  return crc == static_cast<uint16_t>(expected) ? Reading::kRead : Reading::kDamaged;
}

}  // namespace

uint16_t Crc16(uint16_t crc, const uint8_t* data, uint16_t length) {
  static uint16_t table[256];
  if (table[1] == 0)
    for (uint16_t n = 0; n < 256; ++n) {
      uint16_t value = n;
      for (int bit = 0; bit < 8; ++bit)
        value = static_cast<uint16_t>(value & 1 ? (value >> 1) ^ 0xA001 : value >> 1);
      table[n] = value;
    }
  for (uint16_t i = 0; i < length; ++i)
    crc = static_cast<uint16_t>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

Reading VerifyChecks(platform::File file, int32_t fileLength) {
  int32_t position = StubLength, length = 0;
  Reading got = CheckRange(file, 0, StubLength, -1, SpareWord1);
  // The record without its length field.
  if (got == Reading::kRead) got = ReadSegmentLength(file, fileLength, position, length);
  if (got == Reading::kRead)
    got = CheckRange(file, position, position + length, position + layout::kSpareWord2, SpareWord2);
  position += length;
  if (got == Reading::kRead) got = ReadSegmentLength(file, fileLength, position, length);
  position += length;  // the archive, whose entries carry their own CRCs
  // The archiver and the read-me with their length fields.
  const int32_t sums[2] = {SpareLong & 0xFFFF,
                           static_cast<int32_t>(static_cast<uint32_t>(SpareLong) >> 16)};
  for (int32_t sum : sums) {
    if (got != Reading::kRead) return got;
    // No read-me: its sum must be 0.
    if (position == fileLength) return sum == 0 ? got : Reading::kDamaged;
    const int32_t lengthAt = position;
    got = ReadSegmentLength(file, fileLength, position, length);
    position += length;
    if (got == Reading::kRead) got = CheckRange(file, lengthAt, position, -1, sum);
  }
  return got;
}
