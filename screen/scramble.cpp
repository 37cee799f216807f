/*
 * Transforms text in place byte by byte, so its length stays; an empty key changes nothing.
 */
#include "screen/scramble.h"

void ScrambleText(std::string& text, std::string_view key) {
  if (key.empty()) return;
  size_t k = 0;
  for (char& c : text) {
    c = static_cast<char>(c ^ key[k]);
    if (++k == key.size()) k = 0;
  }
}

std::string ScrambleKey() {
  return std::string(kScrambleKeyLength, kScrambleKeyChar);
}
