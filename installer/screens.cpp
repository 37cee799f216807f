/*
 * Draws blank runs and centred text through PrintAt, and a message box whose covered rows wait in
 * the one SavedRectangle, so boxes cannot nest.
 */
#include "installer/screens.h"

#include <string>

#include "installer/state.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

void Blank(int row, int col, int count, int attr) {
  PrintAt(row, col, std::string(static_cast<size_t>(count), ' '), attr);
}

// A 33-character text gives 23.5 and starts at column 24 here, at column 23 when truncated.
void PrintRounded(int row, std::string_view text, int attr) {
  PrintAt(row, CentreRounded(static_cast<int>(text.size())), text, attr);
}

void PrintTruncated(int row, std::string_view text, int attr) {
  PrintAt(row, CentreTruncated(static_cast<int>(text.size())), text, attr);
}

void OpenMessageBox() {
  SaveRegion(19, 10, 23, 70, SavedRectangle);
  DrawFrame(20, 15, 22, 65, AlertAttr);
}

void ShowMessageLine(std::string_view text) {
  MessageLine = text;
  PrintRounded(21, MessageLine, AlertAttr);
}

void CloseMessageBox() {
  RestoreRegion(19, 10, SavedRectangle);
}
