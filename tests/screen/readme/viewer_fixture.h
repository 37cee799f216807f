// Runs the viewer on a file of the test's own with a key script, and models what the screen
// must show from the file's bytes alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/readme.h"
#include "screen/state.h"
#include "support/temp_drive.h"

namespace screen_test {

// The lines as ReadTextLine cuts them: up to the first carriage return within 857 bytes, or 255
// characters when there is none; the two bytes after the line are skipped.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    std::string_view window = bytes.substr(at, 857);
    size_t cr = window.find('\r');
    size_t length = cr == std::string_view::npos ? 255 : cr;
    lines.emplace_back(window.substr(0, length));
    at += length + 2;
  }
  return lines;
}

// A text row as the viewer draws it from character hscroll on.
inline std::string ModelRow(std::string line, int hscroll) {
  if (line.empty()) line = " ";
  std::string row;
  if (static_cast<int>(line.size()) >= hscroll) {
    row = line.substr(static_cast<size_t>(hscroll - 1), 80);
    if (row.size() < 80) row += ' ';
    size_t feed = row.find('\f');
    if (feed != std::string::npos) row.erase(feed, 1);
  }
  row.resize(80, ' ');
  return row;
}

inline std::string Row(const headless::Snapshot& shot, int row) {
  return shot.text.substr(static_cast<size_t>(row - 1) * 81, 80);
}
inline std::string AttrRow(const headless::Snapshot& shot, int row) {
  return shot.attrs.substr(static_cast<size_t>(row - 1) * 161, 160);
}

class ViewerTest : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    ColourMode = 2;
    SchemeName = "COLOR";
    ASSERT_TRUE(SetColourScheme("COLOR"));
    headless::SetRecordCommandsOnly(true);
  }
  void TearDown() override {
    ColourMode = 2;
    TempDrive::TearDown();
  }

  void UseFile(std::string_view bytes) {
    WriteFile("README.TXT", bytes);
    lines_ = ModelLines(bytes);
  }

  // Keys one tick apart, so that each one outlasts the viewer's flush before it waits; key i
  // (from 1) is taken at tick i.
  void Keys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) headless::PushKey(key, 1);
    keyCount_ += static_cast<int>(keys.size());
  }
  void Repeat(uint16_t key, int times) {
    Keys(std::vector<uint16_t>(static_cast<size_t>(times), key));
  }
  // A key typed at once after the one before: the viewer takes it only while it loads a chunk,
  // where it is dropped. An Escape here ends the test's run if it is not dropped.
  void TypeAhead(uint16_t key = headless::kEsc) { headless::PushKey(key, 0); }

  void Run(std::string_view name = "README.TXT") {
    std::string file(name);
    result_ = headless::RunIsolated([file] {
      bool ok = ShowReadMe(file, 1);
      platform::Exit(ok ? 0 : 200 + platform::LastError() % 50);
    });
  }

  // The screen once the viewer had acted on key i (0 = before the first key).
  const headless::Snapshot& After(int key) const {
    const headless::Snapshot* found = nullptr;
    for (const auto& shot : result_.snapshots)
      if (shot.tick <= static_cast<uint32_t>(key)) found = &shot;
    EXPECT_NE(found, nullptr) << "no screen by key " << key;
    return found != nullptr ? *found : result_.snapshots.front();
  }

  // The page with the file's line `top` (1-based) on row 3, scrolled to hscroll.
  void ExpectPage(const headless::Snapshot& shot, int top, int hscroll = 1) const {
    for (int r = 0; r < 22; ++r) {
      size_t line = static_cast<size_t>(top + r);
      std::string expected =
          line <= lines_.size() ? ModelRow(lines_[line - 1], hscroll) : std::string(80, ' ');
      ASSERT_EQ(Row(shot, 3 + r), expected) << "row " << 3 + r << ", line " << line;
    }
  }

  bool ShowsNotice(const headless::Snapshot& shot) const {
    return Row(shot, 2).substr(33, 11) == "Please Wait";
  }

  std::vector<std::string> lines_;
  int keyCount_ = 0;
  headless::RunResult result_;
};

// A file of count lines of exactly `width` bytes (CR LF included), each naming its number.
inline std::string NumberedLines(int count, int width) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    std::string line = "Line " + std::to_string(i) + " ";
    line.resize(static_cast<size_t>(width - 2), static_cast<char>('a' + i % 26));
    bytes += line + "\r\n";
  }
  return bytes;
}

}  // namespace screen_test
