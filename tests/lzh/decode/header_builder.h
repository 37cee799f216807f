// Builds member headers of every level field by field, with correct checksums and header CRCs
// unless a case spoils them afterwards, so that each test says only what it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode_support.h"
#include "lzh/crc16.h"

namespace lzh_test {

struct Ext {
  uint8_t type;
  std::string payload;
};

struct HeaderFields {
  int level = 1;
  std::string method = "-lh0-";
  std::string name;  // level 0: the whole path; level 1: the base name field
  uint32_t dataSize = 0;
  uint32_t originalSize = 0;
  uint32_t time = 0;  // DOS date/time (levels 0, 1) or time_t (levels 2, 3)
  uint8_t attribute = 0x20;
  uint16_t crc = 0;
  std::vector<Ext> exts;
  bool headerCrc = true;    // add an 0x00 extension (levels 1 to 3)
  std::string level0Extra;  // bytes after the CRC in a level 0 header
  uint8_t osId = 'M';
  int sizeError = 0;  // added to the stated level 2 header size
};

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}

inline void FixChecksum(Bytes& h) {
  unsigned sum = 0;
  for (size_t i = 2; i < h[0] + 2u; ++i) sum += h[i];
  h[1] = static_cast<uint8_t>(sum);
}

// The header alone (no data).
inline Bytes BuildHeader(const HeaderFields& fields) {
  Bytes h;
  if (fields.level == 0) {
    h = {0, 0};
    PutText(h, fields.method);
    Put32(h, fields.dataSize);
    Put32(h, fields.originalSize);
    Put32(h, fields.time);
    h.push_back(fields.attribute);
    h.push_back(0);
    h.push_back(static_cast<uint8_t>(fields.name.size()));
    PutText(h, fields.name);
    Put16(h, fields.crc);
    PutText(h, fields.level0Extra);
    h[0] = static_cast<uint8_t>(h.size() - 2);
    FixChecksum(h);
    return h;
  }
  std::vector<Ext> exts = fields.exts;
  if (fields.headerCrc) exts.insert(exts.begin(), Ext{0x00, std::string(2, '\0')});
  const unsigned sizeBytes = fields.level == 3 ? 4 : 2;
  uint32_t extTotal = 0;
  for (const Ext& e : exts) extTotal += static_cast<uint32_t>(1 + e.payload.size() + sizeBytes);
  auto putSize = [&](Bytes& b, uint32_t v) { sizeBytes == 4 ? Put32(b, v) : Put16(b, v); };
  auto firstSize = [&] {
    return exts.empty() ? 0u : static_cast<uint32_t>(1 + exts[0].payload.size() + sizeBytes);
  };

  h = {0, 0};
  PutText(h, fields.method);
  Put32(h, fields.level == 1 ? fields.dataSize + extTotal : fields.dataSize);
  Put32(h, fields.originalSize);
  Put32(h, fields.time);
  h.push_back(fields.attribute);
  h.push_back(static_cast<uint8_t>(fields.level));
  if (fields.level == 1) {
    h.push_back(static_cast<uint8_t>(fields.name.size()));
    PutText(h, fields.name);
    Put16(h, fields.crc);
    h.push_back(fields.osId);
    Put16(h, firstSize());
    h[0] = static_cast<uint8_t>(h.size() - 2);
    FixChecksum(h);
  } else {
    Put16(h, fields.crc);
    h.push_back(fields.osId);
    if (fields.level == 3) Put32(h, 0);  // total size, below
    putSize(h, firstSize());
  }
  size_t crcAt = 0;
  for (size_t i = 0; i < exts.size(); ++i) {
    h.push_back(exts[i].type);
    if (exts[i].type == 0x00 && crcAt == 0) crcAt = h.size();
    PutText(h, exts[i].payload);
    putSize(h, i + 1 < exts.size()
                   ? static_cast<uint32_t>(1 + exts[i + 1].payload.size() + sizeBytes)
                   : 0);
  }
  if (fields.level == 2) {
    if ((h.size() & 0xFF) == 0) h.push_back(0);  // no header may start with a 0 byte
    const auto stated = static_cast<uint32_t>(static_cast<int>(h.size()) + fields.sizeError);
    h[0] = static_cast<uint8_t>(stated);
    h[1] = static_cast<uint8_t>(stated >> 8);
  } else if (fields.level == 3) {
    h[0] = 4;
    h[1] = 0;
    for (int i = 0; i < 4; ++i) h[24 + i] = static_cast<uint8_t>(h.size() >> (8 * i));
  }
  if (crcAt != 0) {
    uint16_t crc = lzh::Crc16(0, h.data(), h.size());
    h[crcAt] = static_cast<uint8_t>(crc);
    h[crcAt + 1] = static_cast<uint8_t>(crc >> 8);
  }
  return h;
}

}  // namespace lzh_test
