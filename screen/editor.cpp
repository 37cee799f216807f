// The one-line field editor of the target screen.
#include "screen/editor.h"

#include "screen/keys_internal.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

// The state of one edit; col and pos move together (col = start + pos - 1).
struct Edit {
  std::string& text;
  int& col;
  int start, end;
  size_t pos = 1;
  bool insert = false;
  bool clearPending = true;

  void Move(int by) {
    col += by;
    pos = static_cast<size_t>(col - start + 1);
  }
  // Removes the cell at pos; a space comes in at the end so the width stays.
  void DeleteAtPos() {
    if (pos > text.size()) return;
    text.erase(pos - 1, 1);
    text += ' ';
  }
  void Type(char c);
  // False when the key ends the edit.
  bool Handle(const std::string& key);
};

void Edit::Type(char c) {
  if (clearPending) {
    text.assign(text.size(), ' ');
    clearPending = false;
  }
  if (pos > text.size()) return;
  if (!insert || col == end) {
    text[pos - 1] = c;
  } else {
    text.insert(pos - 1, 1, c);
    text.pop_back();
  }
  Move(1);
}

bool Edit::Handle(const std::string& key) {
  if (key.size() == 1) {
    char c = key[0];
    if (static_cast<uint8_t>(c) >= 32) {
      Type(c);
      return true;
    }
    if (c != '\b') return false;
    if (col == start) return true;
    Move(-1);
    text[pos - 1] = ' ';
    if (insert) DeleteAtPos();
    return true;
  }
  if (key.size() != 2 || key[0] != '\0') return false;
  switch (key[1]) {
    case kScanRight:
      clearPending = false;
      if (col < end) Move(1);
      return true;
    case kScanLeft:
      if (col == start) return false;
      Move(-1);
      return true;
    case kScanIns:
      insert = !insert;
      return true;
    case kScanDel:
      DeleteAtPos();
      return true;
    case kScanHome:
      if (pos == 1) return false;
      Move(start - col);
      return true;
    case kScanEnd: {
      size_t used = TrimRight(text).size();
      if (pos == used + 1) return false;
      Move(start + static_cast<int>(used) - col);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void EditField(int& row, int& col, int attr, std::string& text, std::string_view firstKey,
               std::string_view conceal) {
  int width = static_cast<int>(text.size());
  Edit edit{text, col, col, col + width - 1};
  bool shown = conceal != "C";
  platform::SetCursorPos(row, col);
  platform::ShowCursor(true);
  bool mono = SchemeName == "MONO";
  platform::SetCursorShape(mono ? 11 : 5, mono ? 13 : 7);

  std::string key(firstKey);
  bool pending = !key.empty();
  for (;;) {
    if (!pending) {
      if (shown) PrintAt(row, edit.start, text, attr);
      // Typing into the last cell (or End on a full field) accepts the field as it stands.
      if (col == edit.end + 1) {
        platform::ShowCursor(false);  // an empty field gets here before any key hid it
        col = edit.start;
        LastKey.assign(1, '\r');
        return;
      }
      platform::SetCursorPos(row, col);
      if (edit.insert)
        platform::SetCursorShape(0, 12);
      else
        platform::SetCursorShape(mono ? 11 : 5, mono ? 13 : 7);
      platform::ShowCursor(true);
      key = KeyText(WaitKey());
    }
    pending = false;
    platform::ShowCursor(false);
    if (!edit.Handle(key)) break;
  }
  LastKey = key;
  col = edit.start;
  text = PadRight(TrimLeft(text), static_cast<size_t>(width));
  if (shown) PrintAt(row, edit.start, text, attr);
}
