// Reading the screens a run left: text and attributes of snapshots, and the installer's
// colours to compare them with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "tests/installer/support/package.h"

namespace testing_pkg {

// The built-in colours of the two schemes.
struct Colours {
  int alert, window, field, body, shadow, title, bar;
};
constexpr Colours kColour{0x4E, 0x7F, 0x1E, 0x1B, 0x07, 0x7E, 0x70};
constexpr Colours kMono{0x70, 0x70, 0x07, 0x07, 0x07, 0x77, 0x70};

std::string Row(const headless::Snapshot& screen, int row);
int Attr(const headless::Snapshot& screen, int row, int col);
// The screen a run ended with, as a snapshot.
headless::Snapshot Final(const headless::RunResult& run);

// text stands at (row, col), every cell in attr (attr < 0: any attribute).
testing::AssertionResult Shows(const headless::Snapshot& screen, int row, int col,
                               std::string_view text, int attr = -1);
// The same text centred on the row by the rounded or the truncated rule.
testing::AssertionResult ShowsRounded(const headless::Snapshot& screen, int row,
                                      std::string_view text, int attr);
testing::AssertionResult ShowsTruncated(const headless::Snapshot& screen, int row,
                                        std::string_view text, int attr);
// The double-line frame with its corners at (top, left) and (bottom, right), in attr.
testing::AssertionResult FrameAt(const headless::Snapshot& screen, int top, int left, int bottom,
                                 int right, int attr);
// The last screen the program waited on before it ended.
const headless::Snapshot& LastWait(const headless::RunResult& run);
// The first snapshot in which some row contains text; nullptr when none does.
const headless::Snapshot* Find(const headless::RunResult& run, std::string_view text);
// Every cell cleared to blanks in attr.
testing::AssertionResult Cleared(const headless::Snapshot& screen, int attr);

// A test of the whole installer: drive C is a temporary directory holding the package.
class InstallerRun : public testing::Test {
 protected:
  void SetUp() override;
  // Places the package and runs the installer with the keys pushed so far.
  headless::RunResult Run();
  // The package with a fake archiver that lists these names and extracts stand-ins.
  void UseFakeArchiver(const std::vector<std::string>& names);
  std::vector<std::string> ArchiverLog() const;

  TempDir drive_;
  TempDir scratch_;
  Package package_;
  bool place_ = true;
};

}  // namespace testing_pkg
