// The headless screen: the video memory and cursor in process, the text dumps the tests read,
// and the snapshots taken when the program starts to wait.
#include <cstring>

#include "platform/headless/headless_internal.h"

namespace headless {
namespace internal {

// Rows are joined by '\n' with none after the last, so row r (from 0) starts at r * (kColumns +
// 1). Character bytes are copied raw, zeros included.
std::string FormatText(const uint8_t* video) {
  std::string text;
  text.reserve(platform::kRows * (platform::kColumns + 1));
  for (int row = 0; row < platform::kRows; ++row) {
    if (row > 0) text += '\n';
    for (int col = 0; col < platform::kColumns; ++col)
      text += static_cast<char>(video[(row * platform::kColumns + col) * 2]);
  }
  return text;
}

std::string FormatAttrs(const uint8_t* video) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string attrs;
  attrs.reserve(platform::kRows * (platform::kColumns * 2 + 1));
  for (int row = 0; row < platform::kRows; ++row) {
    if (row > 0) attrs += '\n';
    for (int col = 0; col < platform::kColumns; ++col) {
      uint8_t attr = video[(row * platform::kColumns + col) * 2 + 1];
      // High nibble first: attribute 0x1F becomes "1F".
      attrs += kHex[attr >> 4];
      attrs += kHex[attr & 15];
    }
  }
  return attrs;
}

// Records the screen unconditionally; the exit hook calls it directly, so a final snapshot is
// taken even with keepSnapshots off.
void Capture() {
  Machine& m = M();
  Snapshot shot{FormatText(m.video), FormatAttrs(m.video), m.now};
  std::memcpy(m.lastCaptured.data(), m.video, platform::kVideoBytes);
  Send(kSnapshotRecord, {shot.text, shot.attrs, EncodeNumber(shot.tick)});
  // Moved only after Send has read the strings, since the move leaves them unspecified.
  m.snapshots.push_back(std::move(shot));
}

// Compares characters and attributes only, so a cursor move alone takes no snapshot.
void CaptureIfChanged() {
  Machine& m = M();
  if (!m.keepSnapshots) return;
  if (std::memcmp(m.lastCaptured.data(), m.video, platform::kVideoBytes) != 0) Capture();
}

}  // namespace internal

using internal::M;

namespace {
bool OnScreen(int row, int col) {
  return row >= 1 && row <= platform::kRows && col >= 1 && col <= platform::kColumns;
}
// Row and column count from 1 and must have passed OnScreen. With 80 columns, row 2, column 3
// gives (80 + 2) * 2 = 164; the attribute is at 165.
int CellOffset(int row, int col) {
  return ((row - 1) * platform::kColumns + col - 1) * 2;
}
}  // namespace

std::string ScreenText() {
  return internal::FormatText(M().video);
}
std::string ScreenAttrs() {
  return internal::FormatAttrs(M().video);
}

std::string RowText(int row) {
  std::string text;
  if (!OnScreen(row, 1)) return text;
  for (int col = 1; col <= platform::kColumns; ++col)
    text += static_cast<char>(M().video[CellOffset(row, col)]);
  return text;
}

// Off the screen the answer is 0, the same as for a cell holding 0.
uint8_t CharAt(int row, int col) {
  return OnScreen(row, col) ? M().video[CellOffset(row, col)] : 0;
}
uint8_t AttrAt(int row, int col) {
  return OnScreen(row, col) ? M().video[CellOffset(row, col) + 1] : 0;
}

Cursor CursorState() {
  return M().cursor;
}
// A reference to the live list: later captures append to it and Reset empties it.
const std::vector<Snapshot>& Snapshots() {
  return M().snapshots;
}

}  // namespace headless

namespace platform {

using headless::internal::M;

// Callers write cells here directly; changes are noticed only when CaptureIfChanged next compares.
uint8_t* VideoMemory() {
  return M().video;
}
void Present() {}
void PresentProgress() {}

// Stored as given, without clamping to the screen; the device error hook takes its starting row
// from here.
void SetCursorPos(int row, int col) {
  M().cursor.row = row;
  M().cursor.col = col;
}
void ShowCursor(bool visible) {
  M().cursor.visible = visible;
}
void SetCursorShape(int startLine, int endLine) {
  M().cursor.startLine = startLine;
  M().cursor.endLine = endLine;
}

}  // namespace platform
