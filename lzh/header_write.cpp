// Writing member headers of levels 1 and 2, laid out as DOS LHA 2.x writes them.
#include <string>
#include <string_view>

#include "lzh/crc16.h"
#include "lzh/dos_time.h"
#include "lzh/header.h"

namespace lzh {

namespace {

constexpr uint8_t kExtCrc = 0x00;
constexpr uint8_t kExtName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtAttribute = 0x40;
constexpr uint8_t kExtSizes = 0x42;
constexpr uint8_t kExtUnixMode = 0x50;
constexpr uint32_t kMaxExtPayload = 0xFFFF - 3;

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Set16(std::string& out, size_t at, uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Set32(std::string& out, size_t at, uint32_t value) {
  Set16(out, at, value & 0xFFFF);
  Set16(out, at + 2, value >> 16);
}

// The stored path split into the base name and the directory in the 0xFF-separated form of
// ext header 0x02 ("A/B/C.TXT" gives "C.TXT" and "A\xFFB\xFF"; "A/B/" gives "" and the same).
// Empty components and bytes that would read as separators or terminators are refused.
bool SplitPath(std::string_view path, std::string_view& name, std::string& directory) {
  if (path.empty()) return false;
  for (char c : path)
    if (c == '\0' || c == '\xFF') return false;
  size_t slash = path.rfind('/');
  name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  directory.clear();
  if (slash == std::string_view::npos) return !name.empty();
  std::string_view dir = path.substr(0, slash);
  for (;;) {
    size_t next = dir.find('/');
    std::string_view component = dir.substr(0, next);
    if (component.empty()) return false;
    directory.append(component.data(), component.size());
    directory += '\xFF';
    if (next == std::string_view::npos) break;
    dir.remove_prefix(next + 1);
  }
  return directory.size() <= kMaxExtPayload;
}

// Appends one extended header's type and payload; the caller then appends its next-size field.
// Its own size goes into the two bytes at sizeAt (the previous header's next-size field).
void AppendExt(std::string& out, size_t sizeAt, uint8_t type, std::string_view payload) {
  Set16(out, sizeAt, static_cast<uint32_t>(payload.size() + 3));
  out += static_cast<char>(type);
  out.append(payload.data(), payload.size());
}

struct ExtHeaders {
  std::string_view name;  // only for level 2, or a level 1 name too long for the base
  std::string directory;
  char attribute[2] = {0, 0};  // written when the attribute is not the plain 0x20
  bool hasAttribute = false;
  char mode[2] = {0, 0};
  bool hasMode = false;
  char sizes[16] = {};  // extension 0x42: packed, then original size
  bool hasSizes = false;
};

// Appends the chain starting at the next-size field at sizeAt; returns the offset of the CRC
// bytes of the closing 0x00 header, or 0 when there are no ext headers.
size_t AppendChain(std::string& out, size_t sizeAt, const ExtHeaders& ext, bool nameHeader) {
  if (!nameHeader && ext.directory.empty() && !ext.hasAttribute && !ext.hasMode && !ext.hasSizes)
    return 0;
  auto next = [&](uint8_t type, std::string_view payload) {
    AppendExt(out, sizeAt, type, payload);
    sizeAt = out.size();
    Put16(out, 0);
  };
  if (nameHeader) next(kExtName, ext.name);
  if (!ext.directory.empty()) next(kExtDirectory, ext.directory);
  if (ext.hasAttribute) next(kExtAttribute, std::string_view(ext.attribute, 2));
  if (ext.hasMode) next(kExtUnixMode, std::string_view(ext.mode, 2));
  if (ext.hasSizes) next(kExtSizes, std::string_view(ext.sizes, 16));
  // The header CRC closes the chain, as DOS LHA writes it; its bytes are filled in last.
  next(kExtCrc, std::string_view("\0\0", 2));
  return out.size() - 4;
}

}  // namespace

bool BuildHeader(const Entry& entry, std::string& out) {
  out.clear();
  if (entry.level != 1 && entry.level != 2) return false;
  ExtHeaders ext;
  if (!SplitPath(entry.path, ext.name, ext.directory)) return false;
  if (ext.name.size() > kMaxExtPayload) return false;
  if (entry.attribute != 0x20) {
    ext.attribute[0] = static_cast<char>(entry.attribute);
    ext.hasAttribute = true;
  }
  if (NeedsWideSizes(entry)) {
    if (entry.level != 2) return false;
    for (int i = 0; i < 8; ++i) {
      ext.sizes[i] = static_cast<char>(entry.packedSize >> (8 * i));
      ext.sizes[8 + i] = static_cast<char>(entry.originalSize >> (8 * i));
    }
    ext.hasSizes = true;
  }
  if (entry.unixMode) {
    ext.mode[0] = static_cast<char>(entry.unixMode & 0xFF);
    ext.mode[1] = static_cast<char>(entry.unixMode >> 8);
    ext.hasMode = true;
  }

  size_t crcAt = 0;
  if (entry.level == 1) {
    // The base header's size is one byte: a name that does not fit goes to ext header 0x01.
    bool nameInBase = ext.name.size() <= 255 - 25;
    std::string_view baseName = nameInBase ? ext.name : std::string_view();
    out += '\0';  // size, filled in below
    out += '\0';  // checksum
    out.append(entry.method, 5);
    Put32(out, 0);  // skip size, filled in below
    Put32(out, static_cast<uint32_t>(entry.originalSize));
    Put32(out, entry.dosDateTime);
    out += '\x20';
    out += '\x01';
    out += static_cast<char>(baseName.size());
    out.append(baseName.data(), baseName.size());
    Put16(out, entry.crc);
    out += static_cast<char>(entry.osId);
    size_t baseEnd = out.size() + 2;
    Put16(out, 0);
    crcAt = AppendChain(out, baseEnd - 2, ext, !nameInBase);
    uint32_t extSize = static_cast<uint32_t>(out.size() - baseEnd);
    if (entry.packedSize > UINT32_MAX - extSize) return false;
    // An old reader of level 0 takes the skip size as the distance to the next member.
    out[0] = static_cast<char>(baseEnd - 2);
    Set32(out, 7, static_cast<uint32_t>(entry.packedSize + extSize));
    uint8_t sum = 0;
    for (size_t i = 2; i < baseEnd; ++i) sum = static_cast<uint8_t>(sum + out[i]);
    out[1] = static_cast<char>(sum);
  } else {
    Put16(out, 0);  // total size, filled in below
    out.append(entry.method, 5);
    // With extension 0x42 these hold the lower halves of the sizes.
    Put32(out, static_cast<uint32_t>(entry.packedSize));
    Put32(out, static_cast<uint32_t>(entry.originalSize));
    // Without a Unix time from the caller the DOS fields are read as UTC, which is what DOS LHA
    // writes when no time zone is set.
    Put32(out, entry.hasUnixTime ? entry.unixTime : UnixTimeFromDos(entry.dosDateTime));
    out += '\x20';
    out += '\x02';
    Put16(out, entry.crc);
    out += static_cast<char>(entry.osId);
    Put16(out, 0);
    crcAt = AppendChain(out, out.size() - 2, ext, true);
    // A header may not start with a 0 byte (that is the end mark), so a size whose low byte
    // would be 0 gets one padding byte.
    if ((out.size() & 0xFF) == 0) out += '\0';
    if (out.size() > 0xFFFF) return false;
    Set16(out, 0, static_cast<uint32_t>(out.size()));
  }
  if (crcAt) {
    uint16_t crc = Crc16(0, reinterpret_cast<const uint8_t*>(out.data()), out.size());
    Set16(out, crcAt, crc);
  }
  return true;
}

}  // namespace lzh
