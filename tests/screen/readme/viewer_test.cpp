// The viewer's screen, its keys within one chunk, and printing.
#include <sys/stat.h>
#include <unistd.h>

#include "viewer_fixture.h"

namespace screen_test {
namespace {

using namespace headless;

// One attribute, as the snapshots show it, for a whole row.
std::string HexRow(const char* attr) {
  std::string row;
  for (int i = 0; i < 80; ++i) row += attr;
  return row;
}

TEST_F(ViewerTest, ScreenLayout) {
  UseFile(NumberedLines(30, 40));
  Keys({kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  const Snapshot& shot = After(0);
  EXPECT_EQ(Row(shot, 1), std::string(80, ' '));
  EXPECT_EQ(Row(shot, 2), "Read me" + std::string(73, ' '));
  std::string legend = "F10=Print   " + std::string(59, ' ') + "Esc Exit ";
  ASSERT_EQ(legend.size(), 80u);
  EXPECT_EQ(Row(shot, 25), legend);
  EXPECT_EQ(AttrRow(shot, 1), HexRow("1B"));
  EXPECT_EQ(AttrRow(shot, 2), HexRow("70"));
  EXPECT_EQ(AttrRow(shot, 25), HexRow("70"));
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(AttrRow(shot, row), HexRow("1B")) << row;
  ExpectPage(shot, 1);
}

TEST_F(ViewerTest, TwentyFiveLines) {
  UseFile(NumberedLines(25, 30));
  Keys({kPgDn, kPgDn, kDown, kDown, kUp, kPgUp, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  ExpectPage(After(1), 22);  // lines 22 to 25, blank rows below
  ExpectPage(After(2), 22);  // nothing more to page to
  ExpectPage(After(3), 23);  // Down runs on into blank rows
  ExpectPage(After(4), 24);
  ExpectPage(After(5), 23);
  ExpectPage(After(6), 2);
  EXPECT_EQ(result_.keysLeft, 0u);
}

TEST_F(ViewerTest, TwentyTwoLinesDoNotMove) {
  UseFile(NumberedLines(22, 30));
  Keys({kDown, kPgDn, kUp, kPgUp, kHome, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  for (int key = 0; key <= 5; ++key) ExpectPage(After(key), 1);
}

TEST_F(ViewerTest, PageStepsKeepOneLineOfTheOldPage) {
  UseFile(NumberedLines(100, 20));
  Keys({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgUp, kPgUp, kUp, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  // d = count - top: 99, 78 and 57 step by 21; 36 steps by 21 as more than 22 lines remain in
  // the last chunk; 15 does not move.
  int tops[] = {1, 22, 43, 64, 85, 85, 64, 43, 42};
  for (int key = 0; key <= 8; ++key) ExpectPage(After(key), tops[key]);
}

TEST_F(ViewerTest, SidewaysScrollingMatchesAFullRedraw) {
  std::string bytes = "abc\r\n\r\n";
  std::string digits;
  for (int i = 0; i < 130; ++i) digits += static_cast<char>('0' + i % 10);
  bytes += digits + "\r\n" + std::string(79, 'w') + "\r\n" + std::string(80, 'v') + "\r\n";
  bytes += NumberedLines(40, 90);
  UseFile(bytes);
  // Right 3, Left 2, Right 60 (short lines go), Left at 1 after Home, then a page down and Home.
  std::vector<uint16_t> keys = {kRight, kRight, kRight, kLeft, kLeft};
  for (int i = 0; i < 60; ++i) keys.push_back(kRight);
  keys.insert(keys.end(), {kHome, kLeft, kPgDn, kRight, kRight, kHome, kEsc});
  Keys(keys);
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  int hscroll = 1, top = 1;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    uint16_t key = keys[i];
    if (key == kRight) ++hscroll;
    if (key == kLeft && hscroll > 1) --hscroll;
    if (key == kHome) hscroll = 1;
    if (key == kPgDn) top = 22;
    SCOPED_TRACE(testing::Message() << "after key " << i + 1 << ", hscroll " << hscroll);
    ExpectPage(After(static_cast<int>(i) + 1), top, hscroll);
  }
}

TEST_F(ViewerTest, FormFeedsAreDroppedOncePerRow) {
  UseFile("\fTitle\r\nAB\fCD\fEF\r\n\f\r\nno feed\r\n");
  Keys({kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  const Snapshot& shot = After(0);
  EXPECT_EQ(Row(shot, 3).substr(0, 7), "Title  ");
  EXPECT_EQ(Row(shot, 4).substr(0, 8), "ABCD\fEF ");
  EXPECT_EQ(Row(shot, 5), std::string(80, ' '));
  EXPECT_EQ(Row(shot, 6).substr(0, 8), "no feed ");
}

TEST_F(ViewerTest, PrintingRunsTheCopyAndRestoresTheScreen) {
  UseFile(NumberedLines(60, 100));
  Keys({kPgDn, kRight, kF10});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  ASSERT_EQ(result_.events.commands.size(), 1u);
  EXPECT_EQ(result_.events.commands[0], "COPY README.TXT PRN > NUL");
  // The printing screen, then the viewer's screen exactly as it was, and back to the caller.
  const Snapshot& before = After(2);
  bool sawPrinting = false;
  for (const Snapshot& shot : result_.snapshots)
    if (Row(shot, 1).substr(0, 13) == "Printing.....") {
      sawPrinting = true;
      std::string rest = shot.text.substr(13);
      for (char c : rest) ASSERT_TRUE(c == ' ' || c == '\n');
      for (int row = 1; row <= 25; ++row) ASSERT_EQ(AttrRow(shot, row), HexRow("1B")) << row;
    }
  EXPECT_TRUE(sawPrinting);
  EXPECT_EQ(result_.text, before.text);
  EXPECT_EQ(result_.attrs, before.attrs);
  EXPECT_EQ(result_.keysLeft, 0u);
}

// Without a printer, or with a spooler that fails, the copy cannot write to PRN: the screen says
// so, from the row where the copy's output would go, until a key is pressed; then the viewer's
// screen comes back as it was.
TEST_F(ViewerTest, PrintingThatFailsSaysSoUntilAKey) {
  struct Case {
    const char* name;
    const char* prn;   // DOS_PRN, nullptr for unset
    const char* lp;    // the body of an lp script on the PATH, nullptr for none
    const char* says;  // row 4 on
  };
  const Case cases[] = {
      {"no DOS_PRN, no lp", nullptr, nullptr,
       "There is no printer: DOS_PRN is not set and no lp command is on the PATH."},
      {"DOS_PRN in a missing directory", "/nonexistent-dir/printer.txt", nullptr,
       "The file that DOS_PRN names cannot be written:\n/nonexistent-dir/printer.txt"},
      // Each reads the whole file first, so that only its ending decides.
      {"lp that fails", nullptr, "while read -r line; do :; done\nexit 3\n",
       "The lp command failed with exit status 3."},
      {"lp killed", nullptr, "while read -r line; do :; done\nkill -9 $$\n",
       "The lp command was stopped by a signal."},
  };
  const char* oldPath = getenv("PATH");
  const std::string path = oldPath != nullptr ? oldPath : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetDrives("C=" + dir_);
    SetRecordCommandsOnly(false);
    UseFile(NumberedLines(60, 100));
    const std::string lp = dir_ + "/lp";
    unlink(lp.c_str());
    if (c.lp != nullptr) {
      WriteFile("lp", std::string("#!/bin/sh\n") + c.lp);
      ASSERT_EQ(chmod(lp.c_str(), 0755), 0);
    }
    setenv("PATH", dir_.c_str(), 1);  // only the spooler of the case to be found
    if (c.prn != nullptr) {
      setenv("DOS_PRN", c.prn, 1);
    } else {
      unsetenv("DOS_PRN");
    }
    Keys({kPgDn, kF10, kEnter});
    Run();
    setenv("PATH", path.c_str(), 1);
    unsetenv("DOS_PRN");
    ASSERT_EQ(result_.status, 0) << result_.errorOutput;
    const Snapshot* told = nullptr;
    for (const Snapshot& shot : result_.snapshots)
      if (Row(shot, 3).rfind("Write fault error writing device PRN", 0) == 0) told = &shot;
    ASSERT_NE(told, nullptr) << "the device error is on the screen";
    EXPECT_EQ(Row(*told, 1).substr(0, 13), "Printing.....");
    std::string rows;  // rows 4 on, trailing blanks dropped
    for (int row = 4; row <= 6; ++row) {
      const std::string text = Row(*told, row);
      rows += text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
    }
    EXPECT_EQ(rows.find(std::string(c.says) + "\nPress any key to continue\n"), 0u) << rows;
    EXPECT_EQ(result_.keysLeft, 0u) << "the message took a key of its own";
    EXPECT_EQ(result_.text, After(1).text);
  }
}

TEST_F(ViewerTest, MissingFileFailsBeforeDrawing) {
  Keys({kEsc});
  Run("ABSENT.TXT");
  EXPECT_EQ(result_.status, 200 + platform::kFileNotFound % 50) << result_.errorOutput;
  std::string blank;
  for (int row = 1; row <= 25; ++row) blank += std::string(80, ' ') + (row < 25 ? "\n" : "");
  EXPECT_EQ(result_.text, blank);
}

TEST_F(ViewerTest, EmptyFileStaysBlank) {
  UseFile("");
  Keys({kPgDn, kDown, kDown, kUp, kRight, kLeft, kHome, kPgUp, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  for (int key = 0; key <= 8; ++key) ExpectPage(After(key), 1);
}

TEST_F(ViewerTest, NoticeBlinksInTheBarColours) {
  // Lines of 800 bytes: the first chunk ends after 38 lines, the second PgDn loads the next.
  struct Case {
    const char* scheme;
    int16_t mode;
    const char* attr;
  } cases[] = {{"COLOR", 2, "FF"},
               {"MONO", 2, "FF"},
               {"MONO", 5, "F0"},
               {"MONO", 14, "F0"},
               {"MONO", 4, "FF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scheme << " " << c.mode);
    Reset();
    SetDrives("C=" + dir_);
    SetRecordCommandsOnly(true);
    ColourMode = c.mode;
    ASSERT_TRUE(SetColourScheme(c.scheme));
    UseFile(NumberedLines(60, 800));
    Keys({kPgDn, kPgDn});
    TypeAhead();
    Keys({kEsc});
    Run();
    ASSERT_EQ(result_.status, 0) << result_.errorOutput;
    const Snapshot* notice = nullptr;
    for (const Snapshot& shot : result_.snapshots)
      if (ShowsNotice(shot)) notice = &shot;
    ASSERT_NE(notice, nullptr);
    for (int col = 34; col < 45; ++col)
      EXPECT_EQ(AttrRow(*notice, 2).substr(static_cast<size_t>(col - 1) * 2, 2), c.attr) << col;
    // The notice area is put back once the chunk is in.
    EXPECT_EQ(Row(After(2), 2), "Read me" + std::string(73, ' '));
  }
}

}  // namespace
}  // namespace screen_test
