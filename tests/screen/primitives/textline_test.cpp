/*
 * Reads small files line by line and checks both the text left in the global CurrentLine and the
 * file position after each call. The position matters because the next line is read from there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "support/temp_drive.h"

namespace {

struct Line {
  std::string text;
  int32_t positionAfter;  // 0-based
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Line> lines;
};

// A CR counts only within the first 857 bytes: after 856 characters it is found, after 857 it is
// not. Without one, the line is cut at 255 and the position moves on by 257, even past the end of
// the file. The 300 bytes thus give 255 characters, then the 43 from offset 257.
std::vector<Case> Cases() {
  std::string x300(300, 'x'), y857(857, 'y'), z856(856, 'z');
  return {
      {"crlf lines", "AB\r\nC\r\n", {{"AB", 4}, {"C", 7}}},
      {"last line without cr", "AB\r\nC", {{"AB", 4}, {"C", 4 + 257}}},
      {"no cr: cut at 255, two skipped",
       x300,
       {{x300.substr(0, 255), 257}, {x300.substr(257), 514}}},
      {"856 characters fit", z856 + "\r\nA\r\n", {{z856, 858}, {"A", 861}}},
      {"cr beyond the window", y857 + "\r\n", {{y857.substr(0, 255), 257}}},
      {"empty lines", "\r\n\r\n", {{"", 2}, {"", 4}}},
      {"lone cr swallows the next byte", "A\rBC\r\n", {{"A", 3}, {"C", 6}}},
      {"nul bytes are text", std::string("\0\0\r\n", 4), {{std::string("\0\0", 2), 4}}},
      {"empty file", "", {{"", 257}}},
  };
}

class ReadTextLineTest : public screen_test::TempDrive {};

TEST_F(ReadTextLineTest, LinesAndPositions) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    WriteFile("LINES.TXT", c.bytes);
    platform::File file;
    ASSERT_TRUE(platform::Open("LINES.TXT", platform::Access::kRead, file));
    for (const Line& line : c.lines) {
      ASSERT_TRUE(ReadTextLine(file));
      EXPECT_EQ(CurrentLine, line.text);
      int32_t at = -1;
      ASSERT_TRUE(platform::Tell(file, at));
      EXPECT_EQ(at, line.positionAfter);
    }
    ASSERT_TRUE(platform::Close(file));
  }
}

// Reading at the end of a file still succeeds, as the empty file above shows, so a closed file is
// used to make the read fail.
TEST_F(ReadTextLineTest, FailsOnlyWhenTheReadFails) {
  WriteFile("LINES.TXT", "AB\r\n");
  platform::File file;
  ASSERT_TRUE(platform::Open("LINES.TXT", platform::Access::kRead, file));
  ASSERT_TRUE(platform::Close(file));
  CurrentLine = "kept";
  EXPECT_FALSE(ReadTextLine(file));
  EXPECT_NE(platform::LastError(), platform::kNoError);
}

}  // namespace
