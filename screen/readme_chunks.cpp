// Loading the read-me in chunks: the first one, the next one with the last page carried over,
// and the previous one.
#include <algorithm>

#include "screen/primitives.h"
#include "screen/readme_internal.h"
#include "screen/state.h"

namespace viewer {

namespace {

constexpr int32_t kLinesForShortChunk = 500;

// The bar colours, blinking: the notice must catch the eye on a bar that otherwise stays still.
int NoticeAttr() {
  int16_t fg = ColourMode == 14 ? 16 : ColourMode % 2 == 0 ? 31 : 16;
  return MakeAttr(fg, static_cast<int16_t>((BarAttr >> 4) & 7));
}

enum class Kind { kFirst, kOther };

// Reads lines from the 1-based position from until the end of the file or until the position
// has passed limit; boundary is then the position reached there, 0 at the end of the file.
bool ReadChunk(int32_t from, int32_t limit, Kind kind, int32_t& boundary) {
  boundary = 0;
  platform::File file;
  if (!platform::Open(V.fileName, platform::Access::kRead, file)) return false;
  bool ok = platform::Length(file, V.fileLength) && platform::Seek(file, from - 1);
  while (ok) {
    int32_t at = 0;
    if (!(ok = platform::Tell(file, at))) break;
    ++at;
    if (at > V.fileLength) break;
    if (at > limit) {
      boundary = at;
      break;
    }
    // Keys pressed while a chunk loads would act on a page the user has not seen. The key loop
    // drops them too before it waits; dropping them here as well keeps the keyboard buffer
    // from filling during a long load.
    FlushKeyboard();
    if (!(ok = ReadTextLine(file))) break;
    // A full store ends the chunk early at this line, which the next chunk then begins with.
    if (!StoreLine(CurrentLine.empty() ? std::string_view(" ") : std::string_view(CurrentLine))) {
      boundary = at;
      break;
    }
    if (kind == Kind::kFirst && V.count == kLinesForShortChunk) {
      // A file of short lines: chunks of 500 lines' worth keep the line tables small.
      if (!(ok = platform::Tell(file, at))) break;
      V.chunkBytes = at + 1 + 50;
      limit = V.chunkBytes;
    }
  }
  int16_t error = platform::LastError();
  bool closed = platform::Close(file);
  if (!ok) platform::SetError(error);
  return ok && closed;
}

}  // namespace

void ShowNotice() {
  SaveRegion(2, 33, 2, 52, V.saved);
  PrintAt(2, 34, "Please Wait", NoticeAttr());
  // Loading does not wait for anything, so the notice has to be put on the screen now.
  platform::Present();
}

void HideNotice() {
  RestoreRegion(2, 33, V.saved);
}

bool LoadFirstChunk() {
  ClearLines();
  V.chunk = 1;
  int32_t boundary = 0;
  if (!ReadChunk(1, V.chunkBytes, Kind::kFirst, boundary)) return false;
  if (boundary == 0) {
    V.knownChunks = 1;
    return true;
  }
  return SetChunkStart(2, boundary);
}

bool LoadNextChunk() {
  ShowNotice();
  KeepLastLines(std::min(V.count, kPageRows));
  int32_t from = ChunkStart(V.chunk + 1);
  ++V.chunk;
  int32_t boundary = 0;
  if (!ReadChunk(from, V.chunk * V.chunkBytes, Kind::kOther, boundary)) return false;
  if (boundary != 0 && !SetChunkStart(V.chunk + 1, boundary)) return false;
  V.top = 1;
  HideNotice();
  return true;
}

bool LoadPreviousChunk() {
  ShowNotice();
  ClearLines();
  int32_t from = ChunkStart(V.chunk - 1);
  --V.chunk;
  int32_t boundary = 0;
  if (!ReadChunk(from, V.chunk * V.chunkBytes, Kind::kOther, boundary)) return false;
  // A chunk of fewer lines than a page (long lines after short ones) starts the page at line 1.
  V.top = std::max<int32_t>(1, V.count - (kPageRows - 1));
  HideNotice();
  return true;
}

}  // namespace viewer
