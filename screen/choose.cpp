// Attribute building and the choosers by truth flag (true is -1, false 0).
#include "screen/primitives.h"

int16_t MakeAttr(int16_t fg, int16_t bg) {
  int a = fg > 15 ? fg + 112 : fg;
  return static_cast<int16_t>(a + bg * 16);
}

int16_t Choose(int16_t flag, int16_t a, int16_t b) {
  return flag == -1 ? a : flag == 0 ? b : 0;
}

std::string ChooseText(int16_t flag, std::string_view a, std::string_view b) {
  return std::string(flag == -1 ? a : flag == 0 ? b : std::string_view());
}
