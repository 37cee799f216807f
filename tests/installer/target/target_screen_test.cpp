// The welcome screen, the path field and the drive letter prompt.
#include <gtest/gtest.h>

#include "installer/credit.h"
#include "installer/state.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

// Each test queues its keys, sets up the package and drives, calls Run() once per case and then
// checks the screens, exit status and event counts it returns. The package decides between two
// prompts: a path field with a proposed directory, or a single drive letter after DriveOnly().
// Everything a run depends on has to be in place before Run(), because the keys are taken from the
// queue while it works. The runs here install nothing and leave by Esc.
class TargetScreen : public InstallerRun {
 protected:
  void DriveOnly() {
    // These words in place of a path switch to the drive letter prompt. The directory offered then
    // comes from basePath.
    package_.defaultDir = "no choice";
    package_.basePath = "C:\\ZAM";
  }
};

TEST_F(TargetScreen, WelcomeInDirectoryMode) {
  headless::PushKey(headless::kEsc);
  const headless::RunResult run = Run();
  ASSERT_FALSE(run.snapshots.empty());
  const headless::Snapshot& s = run.snapshots.front();
  // The title has 19 characters, so centred in 80 columns it starts at column 31 or 32. The first
  // 29 columns are blank whichever way the centring rounds.
  EXPECT_TRUE(Shows(s, 1, 1, std::string(29, ' '), kColour.bar));
  EXPECT_TRUE(ShowsRounded(s, 1, "- Zam Trove Setup -", kColour.bar));
  EXPECT_TRUE(Shows(s, 25, 1, kPackageCredit, kColour.bar));
  EXPECT_EQ(Attr(s, 25, 80), kColour.bar);
  EXPECT_TRUE(Shows(s, 3, 1, std::string(80, ' '), kColour.body));
  EXPECT_TRUE(FrameAt(s, 4, 5, 20, 75, kColour.window));
  EXPECT_TRUE(ShowsRounded(s, 6, "ZAM TROVE INSTALLATION PROGRAM", kColour.title));
  EXPECT_TRUE(ShowsRounded(s, 8, "Press return to install to C:\\ZAM", kColour.window));
  EXPECT_TRUE(
      Shows(s, 10, 12, "To install to a different directory enter the path below", kColour.window));
  EXPECT_TRUE(Shows(s, 11, 12, "then press return", kColour.window));
  EXPECT_TRUE(FrameAt(s, 13, 25, 15, 55, kColour.alert));
  // The field is 26 columns wide, 28 to 53: 6 characters of path and 20 blanks. The blanks are
  // checked too, so the field colour must reach its full width.
  EXPECT_TRUE(Shows(s, 14, 28, "C:\\ZAM" + std::string(20, ' '), kColour.field));
  EXPECT_TRUE(Shows(s, 18, 20, std::string(50, ' '), kColour.window));
  EXPECT_EQ(run.status, kExitLeft);
  EXPECT_TRUE(Cleared(Final(run), 0x07));
}

TEST_F(TargetScreen, WelcomeInDriveOnlyMode) {
  DriveOnly();
  headless::PushKey(headless::kEsc);
  const headless::RunResult run = Run();
  ASSERT_FALSE(run.snapshots.empty());
  const headless::Snapshot& s = run.snapshots.front();
  // Two blanks stand before "to" in this mode and one in the path mode, so the texts are not
  // interchangeable.
  EXPECT_TRUE(ShowsRounded(s, 8, "Press return to install  to C:\\ZAM", kColour.window));
  EXPECT_TRUE(Shows(s, 10, 12, "To install to a different hard drive enter the drive letter",
                    kColour.window));
  EXPECT_TRUE(FrameAt(s, 13, 30, 15, 50, kColour.alert));
  EXPECT_TRUE(Shows(s, 14, 39, "C:", kColour.alert));
  EXPECT_EQ(run.status, kExitLeft);
}

TEST_F(TargetScreen, KeysThatEndTheEditorOtherThanReturnAndEscHandTheFieldBack) {
  // Each key ends the edit; the field comes back unchanged and Return then validates it.
  for (uint16_t key : {headless::kTab, headless::kUp, headless::kF1, headless::kHome,
                       headless::kLeft, headless::Ascii('\x01')}) {
    // GoogleTest calls SetUp once per test, so a loop of several runs calls it again itself,
    // before it queues keys or changes package_.
    SetUp();
    headless::PushKey(key);
    headless::PushKey(headless::kEnter);
    headless::PushKey(headless::kEsc, 100);  // after the format report's pause
    // "C:" lacks the backslash, so the format report appears only if Return really handed the
    // field to validation.
    package_.defaultDir = "C:";
    const headless::RunResult run = Run();
    const headless::Snapshot* report = Find(run, "Drive:\\Directory is required!");
    ASSERT_NE(report, nullptr) << key;
    EXPECT_TRUE(Shows(*report, 14, 28, "C:" + std::string(24, ' '), kColour.field)) << key;
    EXPECT_EQ(run.keysLeft, 0u);
  }
}

TEST_F(TargetScreen, AnEmptiedFieldIsRejectedAndThenShowsTheDefaultAgain) {
  headless::PushKey(headless::Ascii(' '));  // the first typed key blanks the proposal
  headless::PushKey(headless::kEnter);
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  ASSERT_NE(Find(run, "Drive:\\Directory is required!"), nullptr);
  // The blanks typed are not kept: the field proposes the default again after the report.
  const headless::Snapshot& last = LastWait(run);
  EXPECT_TRUE(Shows(last, 14, 28, "C:\\ZAM" + std::string(20, ' '), kColour.field));
}

TEST_F(TargetScreen, DriveOnlyLettersFromCToZAreProbedOthersIgnored) {
  DriveOnly();
  TempDir d;
  headless::SetDrives("C=" + drive_.path + ";D=" + d.path);
  // d selects D; A, B, a digit and an arrow change nothing; q has no drive.
  for (uint16_t key : {headless::Ascii('d'), headless::Ascii('A'), headless::Ascii('b'),
                       headless::Ascii('7'), headless::kRight})
    headless::PushKey(key);
  headless::PushKey(headless::Ascii('q'), 1);
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  // The loop runs on after a match, so this ends at the last screen showing D. Column 39 of the
  // screen is index 38 of the row.
  const headless::Snapshot* probed = nullptr;
  for (const headless::Snapshot& s : run.snapshots)
    if (Row(s, 14).substr(38, 2) == "D:") probed = &s;
  ASSERT_NE(probed, nullptr) << "D stays after the keys that mean nothing";
  const headless::Snapshot* report = Find(run, "-  No Q: Drive  -");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(FrameAt(*report, 3, 10, 5, 36, kColour.window));
  EXPECT_TRUE(Shows(*report, 4, 15, "-  No Q: Drive  -", kColour.window));
  EXPECT_TRUE(ShowsRounded(*report, 8, "Press return to install  to C:\\ZAM", kColour.window));
  const headless::Snapshot& after = LastWait(run);
  EXPECT_TRUE(Shows(after, 14, 39, "C:", kColour.alert)) << "the prompt proposes C again";
  // The box spans columns 10 to 36, which makes 27 blanks once it is removed.
  EXPECT_TRUE(Shows(after, 3, 10, std::string(27, ' '), kColour.body)) << "the box is gone";
  // The one beep belongs to Q; the ignored keys make no sound.
  EXPECT_EQ(run.events.beeps, 1);
  EXPECT_EQ(run.status, kExitLeft);
}

}  // namespace
}  // namespace testing_pkg
