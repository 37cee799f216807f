// Read-mes of any content: binary bytes, NULs, no line ends at all.
#include <algorithm>
#include <random>

#include "viewer_fixture.h"

namespace screen_test {
namespace {

using namespace headless;

class Content : public ViewerTest {
 protected:
  // The file's line shown on row 3 of a page that is 22 consecutive lines of the file (blank
  // past its end), searched from line `from`; 0 when the screen is no such page.
  int FindPage(const Snapshot& shot, int from = 1, int hscroll = 1) const {
    for (int top = from; top <= static_cast<int>(lines_.size()) + 1; ++top) {
      bool all = true;
      for (int r = 0; r < 22 && all; ++r) {
        size_t line = static_cast<size_t>(top + r);
        std::string expected =
            line <= lines_.size() ? ModelRow(lines_[line - 1], hscroll) : std::string(80, ' ');
        all = Row(shot, 3 + r) == expected;
      }
      if (all) return top;
    }
    return 0;
  }

  static std::string RandomBytes(size_t count, bool withCr, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(random() & 0xFF);
      if (!withCr && c == '\r') c = '\n';
    }
    return bytes;
  }
};

TEST_F(Content, BinaryFilePagesThroughToItsEnd) {
  UseFile(RandomBytes(300000, true, 7));
  ASSERT_GT(lines_.size(), 1000u);
  Repeat(kPgDn, 80);
  Repeat(kUp, 30);
  Repeat(kPgUp, 10);
  Keys({kRight, kRight, kHome, kHome, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  int previous = 1, lastTop = static_cast<int>(lines_.size()) - 21;
  for (int key = 0; key <= 80; ++key) {
    SCOPED_TRACE(key);
    int top = FindPage(After(key), previous);
    ASSERT_GT(top, 0) << "not a page of the file";
    EXPECT_TRUE(key == 0 || top > previous || previous >= lastTop) << top;
    previous = top;
  }
  EXPECT_GE(previous, lastTop) << "the last page was not reached";
  for (int key = 81; key <= 110; ++key) {
    ASSERT_EQ(FindPage(After(key), previous - 1), previous - 1) << key;  // Up: one line back
    --previous;
  }
  for (int key = 111; key <= 120; ++key) {
    int top = FindPage(After(key), std::max(1, previous - 21));
    ASSERT_GT(top, 0) << key;
    ASSERT_LT(top, previous) << key;  // PgUp: back by at most a page step
    previous = top;
  }
  // Two sideways steps (not compared: a form feed moves the rest of its row), then Home twice.
  EXPECT_EQ(FindPage(After(123), previous), previous);
  EXPECT_EQ(FindPage(After(124), 1), 1);
}

TEST_F(Content, FileWithoutLineEndsIsCutIntoPieces) {
  // 3 MB and not one carriage return: pieces of 255 characters, two bytes skipped after each.
  UseFile(RandomBytes(3000000, false, 11));
  Repeat(kPgDn, 700);
  Keys({kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  int last = static_cast<int>(lines_.size());
  int top = FindPage(After(700), last - 60);
  ASSERT_GT(top, 0) << "not a page of the file";
  EXPECT_GE(top, last - 21) << "the end of the file was not reached";
}

}  // namespace
}  // namespace screen_test
