/*
 * Walks the chain of LZH headers in a package's archive segment, collects one entry per header and
 * turns each problem into a line of text. A position relative to the segment drives the walk: a
 * header is read there, its data is decoded on request into a sink that drops it, and the position
 * jumps past that data. Once the header reader reports the end, the bytes left over are checked.
 */
#include "tools/mkpackage/archive_reader.h"

#include "lzh/codec.h"

namespace mkpackage {
namespace {

std::string Hex(uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  // Digits are filled from the right, lowest four bits first: 0x1A2F yields F, 2, A, 1 and reads
  // "1A2F".
  for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4))
    text[i] = kDigits[value & 15];
  return text;
}

// A fault here does not stop the walk, because the place of the next header comes from this
// header's sizes and not from the decoding.
void DecodeEntry(const InputFile& file, const SegmentPlace& archive, const lzh::Entry& entry,
                 std::vector<std::string>& faults) {
  const std::string where = "archive: entry " + entry.path + ": ";
  RegionSource source(file, archive.offset + entry.dataOffset, entry.packedSize);
  DiscardSink sink;
  uint16_t crc = 0;
  lzh::DecodeStatus status = lzh::Decode(lzh::MethodFromId(std::string_view(entry.method, 5)),
                                         source, entry.packedSize, entry.originalSize, sink, crc);
  if (status != lzh::DecodeStatus::kOk) {
    faults.push_back(where + lzh::DecodeStatusText(status));
  } else if (entry.hasCrc && crc != entry.crc) {
    faults.push_back(where + "the data's CRC is " + Hex(crc) + ", the header says " +
                     Hex(entry.crc));
  }
}

}  // namespace

void ReadArchive(const InputFile& file, const SegmentPlace& archive, bool decode,
                 std::vector<lzh::Entry>& entries, std::vector<std::string>& faults) {
  uint64_t position = 0;
  for (;;) {
    RegionSource source(file, archive.offset + position, archive.length - position);
    lzh::Entry entry;
    lzh::HeaderStatus status = lzh::ReadHeader(source, static_cast<uint32_t>(position), entry);
    if (status == lzh::HeaderStatus::kEnd) break;
    if (status != lzh::HeaderStatus::kOk) {
      faults.push_back("archive: the header at offset " + std::to_string(position) + ": " +
                       lzh::HeaderStatusText(status));
      return;
    }
    // The sum is taken in 64 bits so that a large packed size is not cut to a small one. Passing
    // this test also keeps position within the segment, so archive.length - position cannot wrap
    // on the next round.
    if (entry.dataOffset + static_cast<uint64_t>(entry.packedSize) > archive.length) {
      faults.push_back("archive: entry " + entry.path +
                       ": its data runs past the end of the archive");
      return;
    }
    if (decode) DecodeEntry(file, archive, entry, faults);
    position = entry.dataOffset + static_cast<uint64_t>(entry.packedSize);
    entries.push_back(std::move(entry));
  }
  // DOS LHA ends an archive with one zero byte; anything else after it is damage.
  if (position >= archive.length) {
    faults.push_back("archive: no end mark after the last entry");
  } else if (file.Read(archive.offset + position, 1) != std::string(1, '\0')) {
    faults.push_back("archive: the end mark at offset " + std::to_string(position) + " is not 0");
  } else if (position + 1 != archive.length) {
    faults.push_back("archive: " + std::to_string(archive.length - position - 1) +
                     " bytes follow the end mark");
  }
}

}  // namespace mkpackage
