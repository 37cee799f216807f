// The full-screen read-me viewer: drawing, scrolling, keys and printing.
#include "screen/readme.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "screen/keys_internal.h"
#include "screen/primitives.h"
#include "screen/readme_internal.h"
#include "screen/state.h"

using viewer::kPageRows;
using viewer::V;

namespace {

constexpr int kFirstTextRow = 3;
std::string BlankRow() {
  return std::string(80, ' ');
}

// Exactly 80 characters: "Esc Exit " from column 72.
constexpr std::string_view kLegend =
    "F10=Print   "
    "                              "
    "                             "
    "Esc Exit ";
static_assert(kLegend.size() == 80);

void DrawPage() {
  for (int32_t r = 0; r < kPageRows; ++r) {
    int row = kFirstTextRow + static_cast<int>(r);
    PrintAt(row, 1, BlankRow(), BodyAttr);
    int32_t line = V.top + r;
    if (line > V.count || viewer::LineLength(line) < V.hscroll) continue;
    std::string text = viewer::LineText(line, V.hscroll, 80);
    if (text.size() < 80) text += ' ';
    // Form feeds separate printed pages; on the screen the first one on a row is dropped.
    size_t feed = text.find('\f');
    if (feed != std::string::npos) text.erase(feed, 1);
    PrintAt(row, 1, text, BodyAttr);
  }
}

// The lines now on rows 3, 4, ... for a column update after a sideways move of the page.
int32_t LastShownLine() {
  return std::min(V.top + kPageRows - 1, V.count);
}

// Sideways scrolling moves the cells already shown and draws only the column that comes in.
void ScrollRight() {
  ++V.hscroll;
  SaveRegion(3, 2, 24, 80, V.saved);
  RestoreRegion(3, 1, V.saved);
  for (int32_t line = V.top; line <= LastShownLine(); ++line) {
    int row = kFirstTextRow + static_cast<int>(line - V.top);
    PrintAt(row, 80, " ", BodyAttr);
    if (viewer::LineLength(line) - V.hscroll >= 79)
      PrintAt(row, 80, viewer::LineText(line, V.hscroll + 79, 1), BodyAttr);
  }
}

void ScrollLeft() {
  --V.hscroll;
  SaveRegion(3, 1, 24, 79, V.saved);
  RestoreRegion(3, 2, V.saved);
  for (int32_t line = V.top; line <= LastShownLine(); ++line) {
    int row = kFirstTextRow + static_cast<int>(line - V.top);
    PrintAt(row, 1, viewer::LineText(line, V.hscroll, 1), BodyAttr);
  }
}

bool LastChunk() {
  return V.chunk >= V.knownChunks;
}

// True when the page shows the last line held: a chunk after this one must be loaded to go
// on. In the last chunk the page may run on past that line into blank rows.
bool AtEndOfChunk() {
  int32_t lastPageTop = V.count - (kPageRows - 1);
  return LastChunk() ? V.top == lastPageTop : V.top >= lastPageTop;
}

bool PrintFile() {
  std::string screen;
  SaveRegion(1, 1, 25, 80, screen);
  PrintAt(1, 1, std::string(2000, ' '), BodyAttr);
  PrintAt(1, 1, "Printing.....", BodyAttr);
  WaitTicks(8);
  platform::SetCursorPos(3, 1);
  platform::ShowCursor(true);
  std::string command = "COPY ";
  command += V.fileName;
  command += " PRN > NUL";
  bool ran = platform::RunCommand(command);
  int16_t error = platform::LastError();
  platform::ShowCursor(false);
  RestoreRegion(1, 1, screen);
  WaitTicks(4);
  if (!ran) platform::SetError(error);
  return ran;
}

enum class Next { kKeys, kDone, kFailed };

Next PageDown() {
  bool loaded = AtEndOfChunk() && !LastChunk();
  if (loaded && !viewer::LoadNextChunk()) return Next::kFailed;
  int32_t d = V.count - V.top;
  if (d <= 42) {
    if (LastChunk() ? d <= 22 : d < 22) {
      // After a load the page is the one shown before, unless the chunk before held less
      // than a page; then the lines it brought must be shown.
      if (loaded) DrawPage();
      return Next::kKeys;
    }
    V.top = LastChunk() ? V.top + 21 : V.count - (kPageRows - 1);
  } else {
    V.top += 21;
  }
  DrawPage();
  return Next::kKeys;
}

Next Act(const std::string& key) {
  if (key == "\x1B") return Next::kDone;
  if (key.size() != 2 || key[0] != '\0') return Next::kKeys;
  switch (key[1]) {
    case kScanRight:
      ScrollRight();
      break;
    case kScanLeft:
      if (V.hscroll > 1) ScrollLeft();
      break;
    case kScanDown:
      if (AtEndOfChunk()) {
        if (LastChunk()) break;
        if (!viewer::LoadNextChunk()) return Next::kFailed;
      }
      ++V.top;
      DrawPage();
      break;
    case kScanUp:
    case kScanPgUp: {
      if (V.top == 1) {
        if (V.chunk == 1) break;
        if (!viewer::LoadPreviousChunk()) return Next::kFailed;
      }
      int32_t step = key[1] == kScanUp ? 1 : 21;
      V.top = V.top < step + 1 ? 1 : V.top - step;
      DrawPage();
      break;
    }
    case kScanHome:
      if (V.hscroll > 1) {
        V.hscroll = 1;
      } else {
        if (V.chunk > 1) {
          viewer::ShowNotice();
          if (!viewer::LoadFirstChunk()) return Next::kFailed;
          viewer::HideNotice();
        }
        V.top = 1;
      }
      DrawPage();
      break;
    case kScanPgDn:
      return PageDown();
    case kScanF10:
      return PrintFile() ? Next::kDone : Next::kFailed;
    default:
      break;
  }
  return Next::kKeys;
}

bool View(int clearFirst) {
  if (!viewer::LoadFirstChunk()) return false;
  if (clearFirst == 1) PrintAt(3, 1, std::string(1760, ' '), BodyAttr);
  PrintAt(1, 1, BlankRow(), BodyAttr);
  PrintAt(2, 1, BlankRow(), BarAttr);
  PrintAt(25, 1, kLegend, BarAttr);
  PrintAt(2, 1, "Read me", BarAttr);
  V.hscroll = 1;
  V.top = 1;
  DrawPage();
  for (;;) {
    FlushKeyboard();
    LastKey = KeyText(WaitKey());
    Next next = Act(LastKey);
    if (next != Next::kKeys) return next == Next::kDone;
  }
}

}  // namespace

bool ShowReadMe(std::string_view fileName, int clearFirst) {
  V = viewer::Viewer{};
  V.fileName = fileName;
  bool ok = viewer::OpenStore() && View(clearFirst);
  viewer::CloseStore();
  return ok;
}
