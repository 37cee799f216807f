// The credit lines on the bottom bar, and the check that the welcome screen shows its own.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr char kPackageCredit[] =
    "Installed with ZPack - the self-installing package builder";
inline constexpr char kArchiverCredit[] = "Unpacked by lzh, the ZPack LZH archiver";

constexpr uint16_t CreditCheck(std::string_view text) {
  uint16_t check = 0x5A50;
  for (char c : text) check = static_cast<uint16_t>(check * 31 + static_cast<uint8_t>(c));
  return check;
}

// True when row 25 of the screen starts with the credit of this package tool. Computed from
// the cells, so a credit altered in the program file fails it.
bool CreditShown();
