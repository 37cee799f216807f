// The viewer across chunk boundaries.
#include "viewer_fixture.h"

namespace screen_test {
namespace {

using namespace headless;

// The file's line number shown on row 3 ("Line N ..."), 0 when there is none.
int LineOnRow3(const Snapshot& shot) {
  std::string row = Row(shot, 3);
  if (row.rfind("Line ", 0) != 0) return 0;
  return std::stoi(row.substr(5));
}

class Chunks : public ViewerTest {
 protected:
  // 60,000 bytes of 50-byte lines: after line 500 the position is 25,001, so chunks are 25,051
  // bytes and the first holds lines 1 to 502.
  void SetUp() override {
    ViewerTest::SetUp();
    std::string bytes = NumberedLines(1200, 50);
    ASSERT_EQ(bytes.size(), 60000u);
    UseFile(bytes);
  }
  const Snapshot* NoticeAt(uint32_t tick) const {
    for (const Snapshot& shot : result_.snapshots)
      if (shot.tick == tick && ShowsNotice(shot)) return &shot;
    return nullptr;
  }
};

TEST_F(Chunks, PageDownThroughTheFirstBoundary) {
  Repeat(kPgDn, 24);
  TypeAhead();  // dropped while the second chunk loads
  Keys({kDown, kUp, kPgUp, kPgUp});
  TypeAhead();  // dropped while the first chunk loads again
  Keys({kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  std::vector<int> tops;
  for (int top = 1; top <= 463; top += 21) tops.push_back(top);
  tops.push_back(481);
  ASSERT_EQ(tops.size(), 24u);
  for (size_t key = 0; key < tops.size(); ++key) {
    SCOPED_TRACE(key);
    ExpectPage(After(static_cast<int>(key)), tops[key]);
    EXPECT_FALSE(ShowsNotice(After(static_cast<int>(key))));
  }
  // The 24th PgDn loads the next chunk behind the notice, over the page it leaves.
  const Snapshot* notice = NoticeAt(24);
  ASSERT_NE(notice, nullptr);
  ExpectPage(*notice, 481);
  ExpectPage(After(24), 502);
  EXPECT_FALSE(ShowsNotice(After(24)));
  ExpectPage(After(25), 503);  // Down
  ExpectPage(After(26), 502);  // Up
  ExpectPage(After(27), 481);  // PgUp to the first line of the chunk
  ASSERT_NE(NoticeAt(28), nullptr);
  ExpectPage(After(28), 460);  // PgUp into the chunk before
  EXPECT_EQ(result_.keysLeft, 0u);
}

TEST_F(Chunks, LineByLineAcrossTheBoundary) {
  Repeat(kPgDn, 23);
  Keys({kDown, kUp, kUp, kDown, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  ExpectPage(After(23), 481);
  ExpectPage(After(24), 482);  // the next chunk, continuing the page
  ExpectPage(After(25), 481);
  ExpectPage(After(26), 480);  // back in the first chunk
  ExpectPage(After(27), 481);
}

TEST_F(Chunks, HomeFromTheThirdChunk) {
  Repeat(kPgDn, 70);
  Keys({kHome});
  TypeAhead();
  Keys({kPgDn, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  const Snapshot& end = After(70);
  int top = LineOnRow3(end);
  EXPECT_GT(top, 982) << "the third chunk begins with line 982 carried over";
  ExpectPage(end, top);
  EXPECT_NE(end.text.find("Line 1200 "), std::string::npos);
  ASSERT_NE(NoticeAt(71), nullptr);
  ExpectPage(After(71), 1);
  ExpectPage(After(72), 22);  // the first chunk is whole again
}

TEST_F(ViewerTest, ShortChunkReachedBackwardsStartsAtItsFirstLine) {
  // 500 empty lines make the chunks 1,051 bytes; the 850-character lines after them then give
  // chunks of a line or two, fewer than a page.
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < 1000; i += 2) bytes.replace(i, 2, "\r\n");
  for (int i = 501; i <= 520; ++i) {
    std::string line = "Long " + std::to_string(i) + " ";
    line.resize(850, '=');
    bytes += line + "\r\n";
  }
  UseFile(bytes);
  Repeat(kPgDn, 23);
  Keys({kPgDn, kDown, kUp, kUp, kDown, kPgUp, kPgDn, kEsc});
  Run();
  ASSERT_EQ(result_.status, 0) << result_.errorOutput;
  ExpectPage(After(23), 480);
  ExpectPage(After(24), 481);  // 22 lines below the top of a chunk not the last: one line on
  ExpectPage(After(25), 482);
  ExpectPage(After(26), 481);
  // Up from the top of the chunk: the chunk before holds only line 502.
  const Snapshot& shortChunk = After(27);
  EXPECT_EQ(Row(shortChunk, 3), ModelRow(lines_[501], 1));
  for (int row = 4; row <= 24; ++row) EXPECT_EQ(Row(shortChunk, row), std::string(80, ' ')) << row;
  // Down goes on to the next line, PgUp shows both lines held, PgDn brings in the line after.
  EXPECT_EQ(Row(After(28), 3), ModelRow(lines_[502], 1));
  EXPECT_EQ(Row(After(29), 3), ModelRow(lines_[501], 1));
  EXPECT_EQ(Row(After(29), 4), ModelRow(lines_[502], 1));
  EXPECT_EQ(Row(After(30), 3), ModelRow(lines_[501], 1));
  EXPECT_EQ(Row(After(30), 5), ModelRow(lines_[503], 1));
}

}  // namespace
}  // namespace screen_test
