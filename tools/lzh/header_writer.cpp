/*
 * Serialises an entry into archive header bytes, building level 0 here field by field in a fixed
 * order and passing other levels to the library.
 */
#include "tools/lzh/header_writer.h"

#include <cstdint>

namespace lzhtool {
namespace {

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool BuildLevel0Header(const lzh::Entry& entry, std::string& out) {
  // The header size is one byte and counts 22 bytes besides the name.
  constexpr size_t kLongestName = 255 - 22;
  if (entry.path.empty() || entry.path.size() > kLongestName) return false;
  out.clear();
  out += static_cast<char>(22 + entry.path.size());
  out += '\0';  // checksum, below
  out.append(entry.method, 5);
  // Sizes too wide for the 32-bit fields fail here, after out has been partly filled, so out is
  // usable only on true.
  if (lzh::NeedsWideSizes(entry)) return false;
  Put32(out, static_cast<uint32_t>(entry.packedSize));
  Put32(out, static_cast<uint32_t>(entry.originalSize));
  Put32(out, entry.dosDateTime);
  out += static_cast<char>(entry.attribute);
  out += '\0';  // level
  out += static_cast<char>(entry.path.size());
  for (char c : entry.path) out += c == '/' ? '\\' : c;
  out += static_cast<char>(entry.crc & 0xFF);
  out += static_cast<char>(entry.crc >> 8);
  uint8_t sum = 0;
  // Starts past the size and checksum bytes, covering exactly the bytes the size counts: a
  // 5-character name gives 27. The sum wraps modulo 256, so char's signedness does not matter.
  for (size_t i = 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
  out[1] = static_cast<char>(sum);
  return true;
}

bool BuildAnyHeader(const lzh::Entry& entry, std::string& out) {
  if (entry.level == 0) return BuildLevel0Header(entry, out);
  return lzh::BuildHeader(entry, out);
}

}  // namespace lzhtool
