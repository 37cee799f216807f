// ConfigBlock: writing it as the installer reads it, and reading it back with every check the
// installer leaves out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkpackage {

struct Record {
  // Unscrambled, trailing blanks removed (StartHint keeps its 30 bytes as stored).
  std::string productName, defaultDir, startCommand, screenTitle, basePath, startHint;
  int16_t spareWord1 = 0, colourMode = 2, spareWord2 = 0;
  int32_t spareLong = 0;
  std::array<int16_t, 9> colours{};
  std::vector<std::string> dirList;
  std::vector<int32_t> sizes;
};

// The spare fields, which the installer reads and ignores, carry check sums so that a package
// can be verified segment by segment: SpareWord1 the stub's, SpareLong the archiver's (low
// word) and the read-me's (high word, 0 without one), SpareWord2 the record's own (computed with
// SpareWord2 counted as 0). Each is SegmentCheck over the segment's bytes, length field
// included.
uint16_t SegmentCheck(uint16_t check, const void* data, size_t length);
constexpr uint16_t kCheckStart = 0xFFFF;
// SegmentCheck over a segment as the package holds it: its 4-byte length field, then bytes.
uint16_t CheckWithLength(std::string_view bytes);
uint16_t RecordCheck(std::string_view encoded);

// The record's bytes: texts blank-padded to their widths and scrambled, StartHint plain,
// DirList lines each ended by CR LF, then SizeTable. SpareWord2 is filled in last.
std::string EncodeRecord(const Record& record);

// Reads the record as the installer does; problems describe what the installer would trip
// over. False when the record cannot be read at all.
bool DecodeRecord(std::string_view bytes, Record& record, std::vector<std::string>& problems);

}  // namespace mkpackage
