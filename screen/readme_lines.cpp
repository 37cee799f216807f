// The viewer's line store: the characters of the lines in one block, the end offset of each
// line in another, and the chunk start positions in a third.
#include <algorithm>

#include "screen/readme_internal.h"

namespace viewer {

Viewer V;

namespace {

// The longest line ReadTextLine gives is 856 characters. A chunk's own lines take at most
// chunkBytes (under 30,910, the 500-line rule included) plus one line; the lines carried over
// add 22 more. Every line takes at least two bytes of the file.
constexpr int32_t kLongestLine = 856;
constexpr uint32_t kTextBytes = 31000 + (kPageRows + 1) * kLongestLine;
constexpr int32_t kMaxLines = 31000 / 2 + kPageRows + 2;

struct Store {
  platform::Block text = 0, ends = 0, starts = 0;
  bool haveText = false, haveEnds = false, haveStarts = false;
  uint16_t used = 0;           // characters held
  int32_t startsCapacity = 0;  // highest chunk index the starts block has room for
};
Store S;

uint16_t End(int32_t line) {
  if (line <= 0) return 0;
  uint16_t end = 0;
  platform::BlockRead(S.ends, static_cast<uint32_t>(line) * 2, &end, 2);
  return end;
}

void SetEnd(int32_t line, uint16_t end) {
  platform::BlockWrite(S.ends, static_cast<uint32_t>(line) * 2, &end, 2);
}

}  // namespace

bool OpenStore() {
  S = Store{};
  S.haveText = platform::AllocBlock(kTextBytes, S.text);
  S.haveEnds = S.haveText && platform::AllocBlock((kMaxLines + 1) * 2, S.ends);
  return S.haveEnds;
}

void CloseStore() {
  if (S.haveText) platform::FreeBlock(S.text);
  if (S.haveEnds) platform::FreeBlock(S.ends);
  if (S.haveStarts) platform::FreeBlock(S.starts);
  S = Store{};
}

void ClearLines() {
  V.count = 0;
  S.used = 0;
}

bool StoreLine(std::string_view line) {
  if (V.count >= kMaxLines || line.size() > kTextBytes - S.used) return false;
  platform::BlockWrite(S.text, S.used, line.data(), static_cast<uint16_t>(line.size()));
  S.used = static_cast<uint16_t>(S.used + line.size());
  SetEnd(++V.count, S.used);
  return true;
}

int32_t LineLength(int32_t line) {
  if (line < 1 || line > V.count) return 0;
  return End(line) - End(line - 1);
}

std::string LineText(int32_t line, int32_t from, int32_t count) {
  int32_t length = LineLength(line);
  if (from < 1 || from > length || count <= 0) return std::string();
  std::string text(static_cast<size_t>(std::min(count, length - from + 1)), ' ');
  platform::BlockRead(S.text, End(line - 1) + static_cast<uint32_t>(from - 1), text.data(),
                      static_cast<uint16_t>(text.size()));
  return text;
}

void KeepLastLines(int32_t n) {
  n = std::clamp<int32_t>(n, 0, V.count);
  int32_t first = V.count - n + 1;
  uint16_t base = End(first - 1);
  // Forward copy through a small buffer: the lines only ever move towards the start.
  char buffer[512];
  for (uint16_t at = base; at < S.used;) {
    uint16_t piece = static_cast<uint16_t>(std::min<int32_t>(sizeof buffer, S.used - at));
    platform::BlockRead(S.text, at, buffer, piece);
    platform::BlockWrite(S.text, static_cast<uint32_t>(at - base), buffer, piece);
    at = static_cast<uint16_t>(at + piece);
  }
  for (int32_t i = 1; i <= n; ++i) SetEnd(i, static_cast<uint16_t>(End(first + i - 1) - base));
  S.used = static_cast<uint16_t>(S.used - base);
  V.count = n;
}

int32_t ChunkStart(int32_t chunk) {
  if (chunk <= 1 || chunk > V.knownChunks) return 1;
  int32_t position = 1;
  platform::BlockRead(S.starts, static_cast<uint32_t>(chunk - 2) * 4, &position, 4);
  return position;
}

bool SetChunkStart(int32_t chunk, int32_t position) {
  if (!S.haveStarts) {
    // Each chunk begins past a further multiple of chunkBytes inside the file, so the file's
    // length bounds their number; chunkBytes is settled once the first chunk is loaded.
    S.startsCapacity = V.fileLength / V.chunkBytes + 3;
    if (!platform::AllocBlock(static_cast<uint32_t>(S.startsCapacity) * 4, S.starts)) return false;
    S.haveStarts = true;
  }
  // Past the room the bound gives there is no further chunk to know of.
  if (chunk < 2 || chunk > S.startsCapacity) return true;
  platform::BlockWrite(S.starts, static_cast<uint32_t>(chunk - 2) * 4, &position, 4);
  V.knownChunks = chunk;
  return true;
}

}  // namespace viewer
