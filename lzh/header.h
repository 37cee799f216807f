// Member headers of levels 0, 1 and 2: reading, checking and writing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lzh/io.h"

namespace lzh {

struct Entry {
  char method[6] = "-lh0-";   // method ID, NUL-terminated
  FileSize packedSize = 0;    // compressed data bytes (extended headers not counted)
  FileSize originalSize = 0;  // from extension 0x42 where 32 bits do not hold it
  // MS-DOS local time in the low word, date in the high word. For levels 2 and 3, which store
  // only UTC, the UTC date and time: DOS has no time zone to convert with.
  uint32_t dosDateTime = 0;
  uint32_t unixTime = 0;  // UTC seconds since 1970 (level 2 and 3, ext 0x54, LHa for UNIX)
  bool hasUnixTime = false;
  uint8_t attribute = 0x20;  // MS-DOS attribute
  uint8_t level = 1;
  uint8_t osId = 'M';
  uint16_t crc = 0;  // CRC-16 of the original data
  bool hasCrc = true;
  // Stored path with '/' between components ("DIR/SUB/FILE.TXT"); a directory entry ends in '/'.
  std::string path;
  std::string comment;        // what Amiga LhA stores after a NUL in the name
  bool isSymlink = false;     // Unix symbolic link (never created by the extractor)
  uint16_t unixMode = 0;      // 0 when absent
  FileSize headerOffset = 0;  // offset of the header in the archive
  FileSize dataOffset = 0;    // offset of the first data byte
};

enum class HeaderStatus {
  kOk,
  kEnd,           // the end mark (a 0 byte) or the end of the data
  kTruncated,     // the header runs past the end of the archive
  kBadChecksum,   // level 0/1 checksum byte does not match
  kBadHeaderCrc,  // extended header 0x00 does not match
  kBadHeader,     // impossible sizes or levels
  kTooLarge,      // sizes of 4 GB or more, which FileSize cannot hold here
  kReadError,
};

const char* HeaderStatusText(HeaderStatus status);

// Reads the header at the source's current position (offset = its position in the archive).
// On kOk the source stands at the first data byte. Without checkCrc the header CRC (extension
// 0x00) is not computed: a walk that passes most headers by checks only those it takes.
HeaderStatus ReadHeader(ByteSource& source, FileSize offset, Entry& entry, bool checkCrc = true);

// Whether the entry's sizes need extension 0x42: level 2 only holds them then.
inline bool NeedsWideSizes(const Entry& entry) {
  return entry.packedSize > UINT32_MAX || entry.originalSize > UINT32_MAX;
}

// Serialises a level 1 or 2 header for the entry (entry.level) into out. Sizes of 4 GB and more
// go into extension 0x42 (packed, then original size, 8 bytes each) of level 2; level 1 cannot
// hold them.
bool BuildHeader(const Entry& entry, std::string& out);

}  // namespace lzh
