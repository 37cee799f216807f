#include "tools/lzh/macbinary.h"

#include <string_view>

#include "lzh/dos_time.h"
#include "tools/lzh/names.h"

namespace lzhtool {
namespace {

constexpr uint32_t kHeaderSize = 128;
constexpr uint32_t kNameLength = 1, kName = 2, kNameField = 63;
constexpr uint32_t kDataForkLength = 0x53, kResourceForkLength = 0x57, kModified = 0x5F;
// Mac times count seconds from 1904-01-01 in local time.
constexpr uint32_t kMacEpochBefore1970 = 2082844800;
// The widest offset of a time zone from UTC (UTC+14).
constexpr uint32_t kWidestZoneOffset = 14 * 3600;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool Zeros(const uint8_t* p, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

bool MayBeMacBinary(const lzh::Entry& entry) {
  return entry.osId == 'm' && entry.originalSize >= kHeaderSize;
}

// The fields MacBinary reserves as zero (old version, two compatibility bytes, the Get Info
// comment length and the MacBinary II area), the name and what follows it in its field, the
// fork lengths against the size, and the time.
bool MacBinaryFilter::Judge() {
  const uint8_t* h = header_;
  if (h[0] != 0 || h[0x4A] != 0 || h[0x52] != 0 || !Zeros(h + 0x63, kHeaderSize - 0x63)) {
    return false;
  }
  const std::string_view name = BaseName(entry_.path);
  const uint32_t nameLength = h[kNameLength];
  if (nameLength > kNameField || nameLength != name.size() ||
      name != std::string_view(reinterpret_cast<const char*>(h + kName), nameLength) ||
      !Zeros(h + kName + nameLength, kNameField - nameLength)) {
    return false;
  }
  const uint64_t forks = uint64_t{Be32(h + kDataForkLength)} + Be32(h + kResourceForkLength);
  if (((forks + kHeaderSize + 127) & ~uint64_t{127}) != entry_.originalSize) return false;
  const uint32_t modified = Be32(h + kModified);
  if (modified < kMacEpochBefore1970) return false;
  // Both sides as the wall-clock fields read as UTC where the entry has a DOS time, so that
  // only a level 2 entry's zone offset stands between them.
  const uint32_t macTime = modified - kMacEpochBefore1970;
  const uint32_t entryTime =
      entry_.hasUnixTime ? entry_.unixTime : lzh::UnixTimeFromDos(entry_.dosDateTime);
  const uint32_t apart = macTime > entryTime ? macTime - entryTime : entryTime - macTime;
  return apart <= kWidestZoneOffset;
}

bool MacBinaryFilter::Write(const uint8_t* data, uint32_t count) {
  if (!judged_) {
    const uint32_t take = count < kHeaderSize - held_ ? count : kHeaderSize - held_;
    for (uint32_t i = 0; i < take; ++i) header_[held_ + i] = data[i];
    held_ += take;
    data += take;
    count -= take;
    if (held_ < kHeaderSize) return true;
    judged_ = true;
    if (Judge()) {
      const uint32_t dataFork = Be32(header_ + kDataForkLength);
      remaining_ = dataFork != 0 ? dataFork : Be32(header_ + kResourceForkLength);
    } else {
      remaining_ = UINT64_MAX;
      if (!out_.Write(header_, kHeaderSize)) return false;
    }
  }
  const uint32_t pass = count < remaining_ ? count : static_cast<uint32_t>(remaining_);
  remaining_ -= pass;
  return pass == 0 || out_.Write(data, pass);
}

}  // namespace lzhtool
