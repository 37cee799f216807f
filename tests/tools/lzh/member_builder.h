// Level 1 and 2 members with the extended headers a test chooses, laid out as the makers of
// other systems write them (Unix modes and times, Amiga comments, Mac OS IDs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzhtest {

struct Extension {
  uint8_t type = 0;
  std::string payload;
};

struct ExtendedMember {
  uint8_t level = 2;
  std::string name;       // level 1: the base header's name field; level 2: extension 0x01
  std::string directory;  // extension 0x02 when not empty ("DIR\xFFSUB\xFF")
  std::string data;       // stored as -lh0- unless method says otherwise
  std::string method = "-lh0-";
  char osId = 'U';
  uint32_t time = 0;  // level 1: MS-DOS date and time; level 2: Unix time (UTC)
  uint8_t attribute = 0x20;
  std::vector<Extension> extensions;  // after the name and directory
};

// The header (with its header CRC as extension 0x00 on level 2) and the data.
std::string Member(const ExtendedMember& member);
// Members followed by the end mark.
std::string ExtendedArchive(const std::vector<ExtendedMember>& members);

}  // namespace lzhtest
