// The read-me viewer's state and its line store, shared by readme.cpp (screen and keys),
// readme_chunks.cpp (loading) and readme_lines.cpp (the store).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace viewer {

constexpr int32_t kPageRows = 22;
constexpr int32_t kFirstChunkBytes = 30000;

// Everything one call of ShowReadMe works with; it starts afresh at every call.
struct Viewer {
  std::string_view fileName;
  int32_t count = 0;    // lines held, numbered 1..count
  int32_t top = 1;      // the line shown on row 3
  int32_t hscroll = 1;  // the character shown in column 1
  int32_t chunk = 1;
  int32_t knownChunks = 1;  // the highest index of chunkStart
  int32_t chunkBytes = kFirstChunkBytes;
  int32_t fileLength = 0;  // as found by the last load
  std::string saved;       // the notice area, the scrolled block, the screen while printing
};
extern Viewer V;

// The line store. The lines of a chunk (up to about 30,000 bytes of the file, plus the 22
// lines carried over from the chunk before) live in platform blocks, not in near memory.
bool OpenStore();
void CloseStore();
void ClearLines();
// Appends a line as line count + 1; false when the store is full.
bool StoreLine(std::string_view line);
int32_t LineLength(int32_t line);
// Up to count characters of the line from its 1-based character from on.
std::string LineText(int32_t line, int32_t from, int32_t count);
// The last n lines become lines 1..n.
void KeepLastLines(int32_t n);

// chunkStart: 1-based file positions where each chunk begins; chunkStart(1) = 1.
int32_t ChunkStart(int32_t chunk);
// chunkStart is cut back or extended to the indices 1..chunk and chunkStart(chunk) = position.
bool SetChunkStart(int32_t chunk, int32_t position);

// Loading (notice and all); false when a platform operation failed.
bool LoadFirstChunk();
bool LoadNextChunk();
bool LoadPreviousChunk();
void ShowNotice();
void HideNotice();

}  // namespace viewer
