// Line reading from a file opened for binary access.
#include <algorithm>
#include <cstring>

#include "screen/primitives.h"
#include "screen/state.h"

namespace {
// One read covers the longest line a caller meets; a line without a carriage return in it is
// cut at kCutLength and the two bytes after the cut are taken as its line end.
constexpr uint16_t kWindow = 857;
constexpr int32_t kCutLength = 255;
}  // namespace

bool ReadTextLine(platform::File file) {
  int32_t start = 0;
  if (!platform::Tell(file, start)) return false;
  // Static: the DOS build has a small stack, and the viewer calls this from deep inside.
  static char work[kWindow];
  uint16_t got = 0;
  if (!platform::Read(file, work, kWindow, got)) return false;
  const void* cr = std::memchr(work, '\r', got);
  int32_t length =
      cr != nullptr ? static_cast<int32_t>(static_cast<const char*>(cr) - work) : kCutLength;
  CurrentLine.assign(work, static_cast<size_t>(std::min<int32_t>(length, got)));
  return platform::Seek(file, start + length + 2);
}
