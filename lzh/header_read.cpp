// ReadHeader(): the member headers of levels 0 to 3. Headers are read as a stream (the extended
// headers one by one, unknown ones skipped unread), so no size field in an archive can make the
// reader allocate more than a path's worth of memory.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "lzh/crc16.h"
#include "lzh/header.h"

namespace lzh {
namespace {

constexpr uint32_t kMaxPath = 4096;
// Extended headers of level 1 and 3 have no total size of their own; past this they are garbage.
constexpr uint32_t kMaxExtensions = 0x100000;
constexpr uint16_t kUnixTypeMask = 0xF000;
constexpr uint16_t kUnixSymlink = 0xA000;
constexpr uint8_t kOsk = 'K';
constexpr uint8_t kLhark = ' ';

uint32_t Le16(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t Le32(const uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}

// What the extended headers said. The directory goes straight into the entry's path.
struct Extensions {
  std::string name;
  bool hasHeaderCrc = false;
  uint32_t headerCrc = 0;
  uint32_t unixTime = 0;
  bool hasUnixTime = false;
  uint32_t total = 0;  // bytes of all extended headers
  bool wideSizes = false;
  uint32_t packedHigh = 0, originalHigh = 0;  // upper halves from extension 0x42
};

// Reads the header's bytes and keeps the CRC of everything read, as the 0x00 extension checks it
// (unless the caller does not check it).
class HeaderInput {
 public:
  HeaderInput(ByteSource& source, uint8_t firstByte, bool checkCrc)
      : source_(source),
        crc_(checkCrc ? Crc16(0, &firstByte, 1) : 0),
        consumed_(1),
        checkCrc_(checkCrc) {}

  // Reads count bytes without adding them to the CRC; Count() does that.
  HeaderStatus Fetch(uint8_t* buffer, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
      int32_t got = source_.Read(buffer + done, count - done);
      if (got < 0) return HeaderStatus::kReadError;
      if (got == 0) return HeaderStatus::kTruncated;
      done += static_cast<uint32_t>(got);
    }
    consumed_ += count;
    return HeaderStatus::kOk;
  }
  void Count(const uint8_t* bytes, uint32_t count) {
    if (checkCrc_) crc_ = Crc16(crc_, bytes, count);
  }

  HeaderStatus Get(uint8_t* buffer, uint32_t count) {
    HeaderStatus status = Fetch(buffer, count);
    if (status == HeaderStatus::kOk) Count(buffer, count);
    return status;
  }

  HeaderStatus Skip(uint32_t count) {
    uint8_t buffer[128];
    while (count > 0) {
      uint32_t part = count < sizeof buffer ? count : sizeof buffer;
      HeaderStatus status = Get(buffer, part);
      if (status != HeaderStatus::kOk) return status;
      count -= part;
    }
    return HeaderStatus::kOk;
  }

  HeaderStatus GetString(uint32_t count, std::string& out) {
    if (count > kMaxPath) return HeaderStatus::kBadHeader;
    out.resize(count);
    return Get(reinterpret_cast<uint8_t*>(out.data()), count);
  }

  // Whether the header CRC that the extensions stated is wrong.
  bool CrcDiffers(const Extensions& ext) const {
    return checkCrc_ && ext.hasHeaderCrc && ext.headerCrc != crc_;
  }
  uint32_t Consumed() const { return consumed_; }

 private:
  ByteSource& source_;
  uint16_t crc_;
  uint32_t consumed_;
  bool checkCrc_;
};

// Directory components in extension 0x02 each end in 0xFF (a few writers used '\' or left out
// the last 0xFF). The callers put the extension in place of the path, as a second 0x02
// extension replaces the first.
void NormaliseDirectory(std::string& path) {
  for (char& c : path) {
    if (c == '\xFF' || c == '\\') c = '/';
  }
  if (!path.empty() && path.back() != '/') path += '/';
}

// The payload of one extension of a known type, all of it in memory. The header CRC of type
// 0x00 is taken with its own two bytes as zeros; the caller has not counted them yet.
void TakeExtension(uint8_t type, uint8_t* payload, uint32_t size, Entry& entry, Extensions& ext) {
  switch (type) {
    case 0x00:
      ext.headerCrc = Le16(payload);
      ext.hasHeaderCrc = true;
      payload[0] = payload[1] = 0;
      break;
    case 0x01:
      ext.name.assign(reinterpret_cast<const char*>(payload), size);
      break;
    case 0x02:
      entry.path.assign(reinterpret_cast<const char*>(payload), size);
      NormaliseDirectory(entry.path);
      break;
    case 0x40:  // MS-DOS attribute (2 bytes)
      if (size >= 2) entry.attribute = payload[0];
      break;
    case 0x42:  // 64-bit sizes: packed, then original (8 bytes each), in place of the base's
      if (size >= 16) {
        entry.packedSize = Le32(payload);
        entry.originalSize = Le32(payload + 8);
        ext.packedHigh = Le32(payload + 4);
        ext.originalHigh = Le32(payload + 12);
        ext.wideSizes = true;
      }
      break;
    case 0x50:  // Unix permission bits (2 bytes)
      if (size >= 2) entry.unixMode = static_cast<uint16_t>(Le16(payload));
      break;
    case 0x54:  // Unix modification time (4 bytes)
      if (size >= 4) {
        ext.unixTime = Le32(payload);
        ext.hasUnixTime = true;
      }
      break;
    default:
      break;
  }
}

// An extension too long for the buffer of ReadExtensions (a long name or directory, or one of
// a type we skip) is read piece by piece.
HeaderStatus ReadLongExtension(HeaderInput& in, uint32_t payload, Entry& entry, Extensions& ext) {
  uint8_t type;
  HeaderStatus status = in.Get(&type, 1);
  if (status != HeaderStatus::kOk) return status;
  switch (type) {
    case 0x00: {
      uint8_t stored[2];
      status = in.Fetch(stored, 2);
      if (status != HeaderStatus::kOk) return status;
      TakeExtension(type, stored, 2, entry, ext);
      in.Count(stored, 2);
      return in.Skip(payload - 2);
    }
    case 0x01:
      return in.GetString(payload, ext.name);
    case 0x02:
      status = in.GetString(payload, entry.path);
      if (status == HeaderStatus::kOk) NormaliseDirectory(entry.path);
      return status;
    default:
      return in.Skip(payload);
  }
}

// Follows the chain that starts with size; each header is type, payload, size of the next.
// Level 3 has 4-byte size fields, the others 2. An extension of ordinary length is read in one
// piece, since the archiver walks past every header of the archive.
HeaderStatus ReadExtensions(HeaderInput& in, uint32_t size, unsigned sizeBytes, uint32_t limit,
                            Entry& entry, Extensions& ext) {
  uint8_t buffer[260];
  while (size != 0) {
    if (size < 1 + sizeBytes || size > limit - ext.total) return HeaderStatus::kBadHeader;
    ext.total += size;
    const uint32_t payload = size - 1 - sizeBytes;
    uint8_t next[4] = {};
    HeaderStatus status;
    if (size <= sizeof buffer) {
      status = in.Fetch(buffer, size);
      if (status != HeaderStatus::kOk) return status;
      if (buffer[0] == 0x00 && payload < 2) return HeaderStatus::kBadHeader;
      TakeExtension(buffer[0], buffer + 1, payload, entry, ext);
      in.Count(buffer, size);
      std::memcpy(next, buffer + size - sizeBytes, sizeBytes);
    } else {
      status = ReadLongExtension(in, payload, entry, ext);
      if (status == HeaderStatus::kOk) status = in.Get(next, sizeBytes);
      if (status != HeaderStatus::kOk) return status;
    }
    size = sizeBytes == 2 ? Le16(next) : Le32(next);
  }
  return HeaderStatus::kOk;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), in unsigned 32-bit arithmetic.
void CivilFromDays(uint32_t days, uint32_t& year, uint32_t& month, uint32_t& day) {
  uint32_t z = days + 719468;
  uint32_t era = z / 146097;
  uint32_t doe = z - era * 146097;
  uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  uint32_t mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Level 2 and 3 store UTC seconds; DOS keeps no zone, so the UTC date and time go in as they are,
// held to the range a DOS date can carry (1980 to 2107). A host with a time zone converts
// Entry::unixTime itself.
uint32_t DosFromUnix(uint32_t seconds) {
  constexpr uint32_t kFirst = 315532800;  // 1980-01-01 00:00:00
  constexpr uint32_t kDosFirst = 0x00210000;
  if (seconds < kFirst) return kDosFirst;
  uint32_t year, month, day;
  CivilFromDays(seconds / 86400, year, month, day);
  if (year > 2107) return 0xFF9FBF7D;  // 2107-12-31 23:59:58
  uint32_t time = seconds % 86400;
  uint32_t dosTime = (time / 3600) << 11 | (time / 60 % 60) << 5 | (time % 60) / 2;
  uint32_t dosDate = (year - 1980) << 9 | month << 5 | day;
  return dosDate << 16 | dosTime;
}

void TakeUnixTime(uint32_t seconds, Entry& entry) {
  entry.unixTime = seconds;
  entry.hasUnixTime = true;
}

// Amiga LhA keeps a file's comment after a NUL in the name field: the name ends there, and the
// comment at a NUL of its own.
std::string_view NameBeforeComment(std::string_view name, Entry& entry) {
  const size_t nul = name.find('\0');
  if (nul == std::string_view::npos) return name;
  const std::string_view comment = name.substr(nul + 1);
  entry.comment.assign(comment.substr(0, comment.find('\0')));
  return name.substr(0, nul);
}

// Names of levels 0 and 1 carry DOS separators.
void AppendDosPath(std::string_view name, std::string& path) {
  const size_t start = path.size();
  path += name;
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] == '\\') path[i] = '/';
  }
}

// Unix archivers store a symbolic link as a directory entry named "link|target", with the mode
// bits of a link where they write them; only the link's own name is kept.
void MarkDirectoryOrLink(Entry& entry) {
  bool directoryEntry = std::string_view(entry.method) == "-lhd-";
  if ((entry.unixMode & kUnixTypeMask) == kUnixSymlink) entry.isSymlink = true;
  const size_t bar = directoryEntry ? entry.path.find('|') : std::string::npos;
  if (bar != std::string::npos) {
    entry.isSymlink = true;
    entry.path.resize(bar);
  }
  if (entry.isSymlink) {
    while (!entry.path.empty() && entry.path.back() == '/') entry.path.pop_back();
  } else if (directoryEntry && !entry.path.empty() && entry.path.back() != '/') {
    entry.path += '/';
  }
}

// LHARK marks its archives with OS ID ' ' and calls its own, different method -lh7-; renamed, it
// is reported as the method we do not have rather than decoded into garbage.
void TakeOsId(uint8_t osId, Entry& entry) {
  entry.osId = osId;
  if (osId == kLhark && std::string_view(entry.method) == "-lh7-") entry.method[3] = 'k';
}

void TakeCommonFields(const uint8_t* base, Entry& entry) {
  for (int i = 0; i < 5; ++i) entry.method[i] = static_cast<char>(base[2 + i]);
  entry.method[5] = '\0';
  entry.packedSize = Le32(base + 7);
  entry.originalSize = Le32(base + 11);
  entry.attribute = base[19];
  entry.level = base[20];
}

// The upper halves of extension 0x42's sizes joined to their lower halves; kTooLarge where
// FileSize is 32 bits wide and they are not 0.
HeaderStatus WidenSizes(const Extensions& ext, Entry& entry) {
  if (!ext.wideSizes) return HeaderStatus::kOk;
  if constexpr (sizeof(FileSize) < 8) {
    return ext.packedHigh || ext.originalHigh ? HeaderStatus::kTooLarge : HeaderStatus::kOk;
  } else {
    entry.packedSize |= static_cast<FileSize>(ext.packedHigh) << 32;
    entry.originalSize |= static_cast<FileSize>(ext.originalHigh) << 32;
    return HeaderStatus::kOk;
  }
}

HeaderStatus ReadLevel0Or1(HeaderInput& in, uint8_t* base, FileSize offset, Entry& entry) {
  uint32_t baseSize = base[0] + 2u;
  if (baseSize < 22) return HeaderStatus::kBadHeader;
  HeaderStatus status = in.Get(base + 21, baseSize - 21);
  if (status != HeaderStatus::kOk) return status;
  unsigned sum = 0;
  for (uint32_t i = 2; i < baseSize; ++i) sum += base[i];
  if ((sum & 0xFF) != base[1]) return HeaderStatus::kBadChecksum;

  TakeCommonFields(base, entry);
  entry.dosDateTime = Le32(base + 15);
  uint32_t nameSize = base[21];
  uint32_t afterName = 22 + nameSize;
  // Both levels keep the whole name inside the base header.
  if (afterName > baseSize) return HeaderStatus::kBadHeader;
  const std::string_view name =
      NameBeforeComment({reinterpret_cast<const char*>(base + 22), nameSize}, entry);

  if (entry.level == 0) {
    entry.osId = 0;  // level 0 does not say
    // LArc's headers end after the name: there is no CRC to check against.
    entry.hasCrc = afterName + 2 <= baseSize;
    if (entry.hasCrc) entry.crc = static_cast<uint16_t>(Le16(base + afterName));
    // LHa for UNIX appends 'U', a version byte, time_t, mode, uid and gid.
    uint32_t extra = afterName + 2;
    if (extra + 8 <= baseSize && base[extra] == 'U') {
      entry.osId = 'U';
      TakeUnixTime(Le32(base + extra + 2), entry);
      entry.unixMode = static_cast<uint16_t>(Le16(base + extra + 6));
    }
    AppendDosPath(name, entry.path);
    entry.dataOffset = offset + baseSize;
    MarkDirectoryOrLink(entry);
    return HeaderStatus::kOk;
  }

  // Level 1: name, CRC and OS ID, then the first extended header's size as the base's last bytes.
  if (afterName + 5 > baseSize) return HeaderStatus::kBadHeader;
  entry.crc = static_cast<uint16_t>(Le16(base + afterName));
  TakeOsId(base[afterName + 2], entry);
  Extensions ext;
  uint32_t limit =
      entry.packedSize < kMaxExtensions ? static_cast<uint32_t>(entry.packedSize) : kMaxExtensions;
  status = ReadExtensions(in, Le16(base + baseSize - 2), 2, limit, entry, ext);
  if (status != HeaderStatus::kOk) return status;
  if (in.CrcDiffers(ext)) return HeaderStatus::kBadHeaderCrc;
  status = WidenSizes(ext, entry);
  if (status != HeaderStatus::kOk) return status;
  // Extension 0x42 states the skip size in full, and may state it smaller than the chain.
  const FileSize skipSize = entry.packedSize;
  if (ext.total > skipSize) return HeaderStatus::kBadHeader;
  // The skip size of level 1 counts the extended headers too, so that LHarc 1.x can step over them.
  entry.packedSize = skipSize - ext.total;
  if (ext.hasUnixTime) {
    TakeUnixTime(ext.unixTime, entry);
    if (entry.dosDateTime == 0) entry.dosDateTime = DosFromUnix(ext.unixTime);
  }
  if (ext.name.empty()) {
    AppendDosPath(name, entry.path);
  } else {
    entry.path += NameBeforeComment(ext.name, entry);
  }
  entry.dataOffset = offset + baseSize + ext.total;
  MarkDirectoryOrLink(entry);
  return HeaderStatus::kOk;
}

// Levels 2 and 3: sizes of 2 or 4 bytes, times in UTC, the name only in extension 0x01.
HeaderStatus ReadLevel2Or3(HeaderInput& in, uint8_t* base, FileSize offset, Entry& entry) {
  bool level3 = base[20] == 3;
  uint32_t baseSize = level3 ? 32 : 26;
  HeaderStatus status = in.Get(base + 21, baseSize - 21);
  if (status != HeaderStatus::kOk) return status;
  uint32_t headerSize = level3 ? Le32(base + 24) : Le16(base);
  if (level3 && Le16(base) != 4) return HeaderStatus::kBadHeader;
  if (headerSize < baseSize || headerSize > kMaxExtensions) return HeaderStatus::kBadHeader;

  TakeCommonFields(base, entry);
  TakeUnixTime(Le32(base + 15), entry);
  entry.dosDateTime = DosFromUnix(entry.unixTime);
  entry.crc = static_cast<uint16_t>(Le16(base + 21));
  TakeOsId(base[23], entry);
  Extensions ext;
  uint32_t first = level3 ? Le32(base + 28) : Le16(base + 24);
  // OS-9/68k's LHa states level 2 sizes 2 bytes short; its chain may run that far past them.
  uint32_t slack = !level3 && entry.osId == kOsk ? 2 : 0;
  status = ReadExtensions(in, first, level3 ? 4 : 2, headerSize + slack - baseSize, entry, ext);
  if (in.Consumed() > headerSize) headerSize = in.Consumed();
  // What follows the chain up to the stated size is padding (so that no header starts with 0).
  if (status == HeaderStatus::kOk) status = in.Skip(headerSize - in.Consumed());
  if (status != HeaderStatus::kOk) return status;
  if (in.CrcDiffers(ext)) return HeaderStatus::kBadHeaderCrc;
  status = WidenSizes(ext, entry);
  if (status != HeaderStatus::kOk) return status;
  entry.path += NameBeforeComment(ext.name, entry);
  entry.dataOffset = offset + headerSize;
  MarkDirectoryOrLink(entry);
  return HeaderStatus::kOk;
}

}  // namespace

const char* HeaderStatusText(HeaderStatus status) {
  switch (status) {
    case HeaderStatus::kOk:
      return "ok";
    case HeaderStatus::kEnd:
      return "end of archive";
    case HeaderStatus::kTruncated:
      return "archive ends inside a header";
    case HeaderStatus::kBadChecksum:
      return "header checksum error";
    case HeaderStatus::kBadHeaderCrc:
      return "header CRC error";
    case HeaderStatus::kBadHeader:
      return "bad header";
    case HeaderStatus::kTooLarge:
      return "member of 4 GB or more, too large for this system";
    case HeaderStatus::kReadError:
      return "read error";
  }
  return "unknown header error";
}

HeaderStatus ReadHeader(ByteSource& source, FileSize offset, Entry& entry, bool checkCrc) {
  // The path's storage is kept from entry to entry.
  std::string path = std::move(entry.path);
  path.clear();
  entry = Entry{};
  entry.path = std::move(path);
  entry.headerOffset = offset;
  uint8_t base[257];  // the largest level 0/1 base header
  int32_t got = source.Read(base, 1);
  if (got < 0) return HeaderStatus::kReadError;
  // Archives end with a 0 byte where the next header would start, or just end.
  if (got == 0 || base[0] == 0) return HeaderStatus::kEnd;
  HeaderInput in(source, base[0], checkCrc);
  HeaderStatus status = in.Get(base + 1, 20);
  if (status != HeaderStatus::kOk) return status;
  switch (base[20]) {
    case 0:
    case 1:
      return ReadLevel0Or1(in, base, offset, entry);
    case 2:
    case 3:
      return ReadLevel2Or3(in, base, offset, entry);
    default:
      return HeaderStatus::kBadHeader;
  }
}

}  // namespace lzh
