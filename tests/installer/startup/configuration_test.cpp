// The configuration record as the run uses it: configured colours, a damaged package.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

class Configuration : public InstallerRun {};

TEST_F(Configuration, ConfiguredColoursAreUsedAsStoredOnAColourDisplayOnly) {
  package_.colourMode = 5;
  // Different values show which entry colours which part. Counted from 0, entry 1 is the window, 2
  // the field, 3 the body, 4 the shadow, 6 the title and 8 the bar.
  package_.colours = {0x2F, 0x3E, 0x5A, 0x61, 0x08, 0x09, 0x4C, 0x02, 0x17};
  for (uint16_t equipment : {uint16_t{0x0020}, uint16_t{0x0030}}) {
    // SetUp is called again for each pass to reset the machine and set drive C anew; package_
    // keeps the colours set above.
    SetUp();
    headless::SetEquipmentWord(equipment);
    headless::PushKey(headless::kEsc);
    const headless::RunResult run = Run();
    ASSERT_FALSE(run.snapshots.empty());
    const headless::Snapshot& welcome = run.snapshots.front();
    const bool colour = equipment == 0x0020;
    EXPECT_EQ(Attr(welcome, 2, 1), colour ? 0x61 : kMono.body);
    EXPECT_EQ(Attr(welcome, 1, 1), colour ? 0x17 : kMono.bar);
    EXPECT_TRUE(FrameAt(welcome, 4, 5, 20, 75, colour ? 0x3E : kMono.window));
    EXPECT_TRUE(
        ShowsRounded(welcome, 6, "ZAM TROVE INSTALLATION PROGRAM", colour ? 0x4C : kMono.title));
    EXPECT_TRUE(Shows(welcome, 14, 28, "C:\\ZAM", colour ? 0x5A : kMono.field));
    // The shadow right of the welcome window.
    EXPECT_EQ(Attr(welcome, 5, 77), colour ? 0x08 : kMono.shadow);
  }
}

TEST_F(Configuration, ColourMode14DrawsFramesWithoutShadow) {
  package_.colourMode = 14;
  // The shadow entry 0x08 differs from the body entry 0x1B, so a shadow drawn right of or below
  // the window would show up in the two cells checked.
  package_.colours = {0x4E, 0x7F, 0x1E, 0x1B, 0x08, 0x0F, 0x7E, 0x01, 0x70};
  headless::PushKey(headless::kEsc);
  const headless::RunResult run = Run();
  ASSERT_FALSE(run.snapshots.empty());
  EXPECT_EQ(Attr(run.snapshots.front(), 5, 77), 0x1B) << "the body shows where the shadow was";
  EXPECT_EQ(Attr(run.snapshots.front(), 21, 10), 0x1B);
}

TEST_F(Configuration, ADamagedPackageIsReportedAndNothingIsWritten) {
  struct Case {
    const char* what;
    // Without a readme the archiver comes last: 3 bytes after a 4-byte length, with the archive's
    // 4 + 12 bytes before it. A cut of 3 removes the archiver's data, 20 also reaches the
    // archive's length field, and 250 goes beyond these 23 bytes.
    size_t cut;  // bytes removed from the end
  } cases[] = {{"cut in the archiver", 3}, {"cut in the archive", 20}, {"cut in the record", 250}};
  package_.archive = std::string(12, 'A');
  package_.archiver = "LHA";
  for (const Case& c : cases) {
    SetUp();
    std::string bytes = package_.Bytes();
    bytes.resize(bytes.size() - c.cut);
    WriteFile(drive_ / "ZAMTROVE.EXE", bytes);
    // The patch record keeps the full stub length, because the cuts are meant to damage what
    // follows the stub.
    PatchStub("ZAMTROVE.EXE", static_cast<int32_t>(package_.stub.size()));
    // Otherwise Run would write the whole package over the shortened one.
    place_ = false;
    headless::PushKey(headless::kEnter, 1);
    const headless::RunResult run = Run();
    const headless::Snapshot* message = Find(run, "damaged");
    ASSERT_NE(message, nullptr) << c.what;
    EXPECT_TRUE(FrameAt(*message, 10, 10, 16, 70, kColour.alert));
    EXPECT_TRUE(ShowsRounded(*message, 12, "The package file is damaged !", kColour.alert));
    EXPECT_TRUE(ShowsRounded(*message, 14, "ZAMTROVE.EXE cannot be installed.", kColour.alert));
    EXPECT_EQ(Find(run, "INSTALLATION PROGRAM"), nullptr) << c.what;
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(Tree(drive_.path), std::vector<std::string>{"ZAMTROVE.EXE"}) << c.what;
    EXPECT_EQ(ReadFile(drive_ / "ZAMTROVE.EXE"), bytes) << "the package is left as it was";
  }
}

}  // namespace
}  // namespace testing_pkg
