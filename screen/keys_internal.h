// Keys as the toolkit's key variable LastKey holds them.
#pragma once

#include <cstdint>
#include <string>

// One character for an ordinary key, a zero and the scan code for an extended one.
std::string KeyText(uint16_t biosKey);

constexpr char kScanLeft = 75, kScanRight = 77, kScanUp = 72, kScanDown = 80, kScanHome = 71,
               kScanEnd = 79, kScanPgUp = 73, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
               kScanF10 = 68;

inline bool IsExtended(const std::string& key, char scan) {
  return key.size() == 2 && key[0] == '\0' && key[1] == scan;
}
