/*
 * Tables of cases check the attribute that MakeAttr forms from two colours and the value or text
 * that Choose and ChooseText pick by a flag.
 */
#include <gtest/gtest.h>

#include "screen/primitives.h"

namespace {

TEST(MakeAttr, BlinkingForegroundsAboveFifteen) {
  // Foreground 31 on 7 gives 15 + 7 * 16 + 128 = 255: above 15 the blink bit is set.
  struct Case {
    int16_t fg, bg, attr;
  } cases[] = {
      {31, 7, 255}, {16, 7, 240}, {14, 4, 78}, {15, 7, 0x7F}, {0, 0, 0}, {15, 0, 15}, {7, 1, 0x17},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST(Choose, OnlyMinusOneIsTrue) {
  // A flag other than -1 and 0 picks neither side and gives 0 or an empty text.
  struct Case {
    int16_t flag, value;
    std::string_view text;
  } cases[] = {{-1, 10, "yes"}, {0, 20, "no"}, {1, 0, ""}, {-2, 0, ""}, {2, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    EXPECT_EQ(Choose(c.flag, 10, 20), c.value);
    EXPECT_EQ(ChooseText(c.flag, "yes", "no"), c.text);
  }
}

}  // namespace
