// Target validation: the format report, the target-change handler with its question, the skip
// handler of the directory creation, and the way back to the target prompt.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

// Each test enters a target, queues the answers to whatever the installer will ask, calls Run()
// and checks the screens shown and the directories made on the temporary drive. A target passes
// the format check, then the drive and directory check with its question, then the disk space
// check. A rejected target leads back to the prompt, where a queued Esc ends the run with
// kExitLeft. Targets meant to pass are mostly stopped at the space check by a full drive, so
// nothing is unpacked. Keys come from one queue, so they must be pushed in the order of the
// prompts.
constexpr uint32_t kAfterPause = 100;  // longer than every pause of the reports

class Validation : public InstallerRun {
 protected:
  // The run ends at the disk space check: a drive with nothing free gives the shortage
  // messages, each ended by a key.
  void EndAtShortage(char drive = 'C') {
    // The shortage serves as proof that validation let the target through. Call this after pushing
    // the keys for earlier prompts, and with the letter of the target's drive, or the space check
    // will not stop the run.
    headless::SetFreeBytes(drive, 0);
    headless::PushKey(headless::kEnter, 1);
    headless::PushKey(headless::kEnter, 1);
  }
  static bool Asked(const headless::RunResult& run) {
    // This searches the screens of the whole run, so false means that the question never appeared,
    // not just that it is gone at the end.
    return Find(run, "Directory does not exist - Create? (y/n)") != nullptr;
  }
  static bool ReachedSpaceCheck(const headless::RunResult& run) {
    return Find(run, "Insufficient Disk Space") != nullptr;
  }
};

TEST_F(Validation, TargetsWithoutDriveColonBackslashGetTheFormatReport) {
  // Each target breaks the form in its own way: nothing after the colon, no colon in second place,
  // no backslash in third place, no drive, and a lone letter.
  for (const char* target : {"C:", "CD\\GAMES", "C:GAMES", "\\GAMES", "C"}) {
    SetUp();
    TypeLine(target);
    headless::PushKey(headless::kEsc, kAfterPause);
    const headless::RunResult run = Run();
    const headless::Snapshot* report = Find(run, "Drive:\\Directory is required!");
    ASSERT_NE(report, nullptr) << target;
    EXPECT_TRUE(FrameAt(*report, 20, 15, 22, 65, kColour.alert)) << target;
    EXPECT_TRUE(Shows(*report, 21, 26, "Drive:\\Directory is required!", kColour.alert));
    EXPECT_EQ(run.events.beeps, 1) << target;
    const headless::Snapshot& back = LastWait(run);
    // The report box covers rows 20 to 22. One more row on either side is compared with the first
    // screen, so a restore of the wrong size shows up as well.
    for (int row = 19; row <= 23; ++row)
      EXPECT_EQ(Row(back, row), Row(run.snapshots.front(), row)) << "restored, row " << row;
    // The padding fills the 26 columns of the field: "C:GAMES" has 7 characters and gets 19
    // blanks.
    EXPECT_TRUE(Shows(back, 14, 28, std::string(target) + std::string(26 - strlen(target), ' '),
                      kColour.field))
        << "the field shows the target as confirmed";
    EXPECT_EQ(run.status, kExitLeft) << target;
  }
}

TEST_F(Validation, ARootPassesAsTheBareDriveAndCreatesNothing) {
  TypeLine("C:\\");
  EndAtShortage();
  const headless::RunResult run = Run();
  EXPECT_FALSE(Asked(run));
  EXPECT_TRUE(ReachedSpaceCheck(run));
  // A drive holding only ZAMTROVE.EXE is an untouched one.
  EXPECT_EQ(Tree(drive_.path), std::vector<std::string>{"ZAMTROVE.EXE"});
}

TEST_F(Validation, ARootComesBackToTheFieldWithoutItsBackslash) {
  // Extraction to the root fails at the listing (commands are only recorded here), which
  // sends the run back to the field.
  headless::SetRecordCommandsOnly(true);
  TypeLine("C:\\");
  headless::PushKey(headless::kEsc, kAfterPause);
  const headless::RunResult run = Run();
  EXPECT_NE(Find(run, "- File Not Found -"), nullptr);
  EXPECT_TRUE(Shows(LastWait(run), 14, 28, "C:" + std::string(24, ' '), kColour.field));
}

TEST_F(Validation, MissingLevelsAreCreatedInOrderAfterYesOnly) {
  // A exists beforehand, so the run has to step over it and create B, then C inside B.
  MakeDirs(drive_ / "A");
  TypeLine("C:\\A\\B\\C");
  // Esc and Return do not answer the question.
  headless::PushKey(headless::kEsc, 1);
  headless::PushKey(headless::kEnter);
  // A capital Y counts as yes. Had Esc or Return been taken as an answer, the run would not have
  // reached the space check with the directories made.
  headless::PushKey(headless::Ascii('Y'));
  EndAtShortage();
  const headless::RunResult run = Run();
  const headless::Snapshot* question = Find(run, "Create? (y/n)");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(FrameAt(*question, 20, 15, 22, 65, kColour.alert));
  EXPECT_TRUE(Shows(*question, 21, 20, "Directory does not exist - Create? (y/n)", kColour.alert));
  EXPECT_TRUE(ReachedSpaceCheck(run));
  EXPECT_EQ(Tree(drive_.path), (std::vector<std::string>{"A/", "A/B/", "A/B/C/", "ZAMTROVE.EXE"}));
}

TEST_F(Validation, NoGoesBackToTheFieldAndCreatesNothing) {
  // "1:\APP" has the right form, so it passes the format check. Its drive is a digit, and it gets
  // the question, unlike Q:\APP further down, which is refused at once.
  for (const char* target : {"C:\\NEW\\DIR", "1:\\APP"}) {
    SetUp();
    TypeLine(target);
    headless::PushKey(headless::Ascii('n'), 1);
    headless::PushKey(headless::kEsc, 1);
    const headless::RunResult run = Run();
    EXPECT_TRUE(Asked(run)) << target << ": every code but 68 and 57 asks";
    EXPECT_EQ(Tree(drive_.path), std::vector<std::string>{"ZAMTROVE.EXE"});
    EXPECT_EQ(run.status, kExitLeft);
    // Both keys must be used up: n for the question, Esc for the field it returns to.
    EXPECT_EQ(run.keysLeft, 0u);
  }
}

TEST_F(Validation, AnExistingDirectoryIsNotQuestioned) {
  MakeDirs(drive_ / "ZAM/SUB");
  // Typed in lower case on purpose: the directory made as ZAM/SUB must still be found.
  TypeLine("c:\\zam\\sub");
  EndAtShortage();
  const headless::RunResult run = Run();
  EXPECT_FALSE(Asked(run));
  EXPECT_TRUE(ReachedSpaceCheck(run));
}

TEST_F(Validation, ADriveThatDoesNotExistIsReportedWithoutAQuestion) {
  TypeLine("Q:\\APP");
  headless::PushKey(headless::kEsc, kAfterPause);
  const headless::RunResult run = Run();
  const headless::Snapshot* report = Find(run, "Invalid Drive");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(Shows(*report, 21, 34, "Invalid Drive", kColour.alert));
  EXPECT_FALSE(Asked(run));
  EXPECT_EQ(run.events.beeps, 1);
  // The refused target stays in the field for correction: 6 characters and 20 blanks.
  EXPECT_TRUE(Shows(LastWait(run), 14, 28, "Q:\\APP" + std::string(20, ' '), kColour.field));
}

TEST_F(Validation, DriveOnlyBuildsTheTargetFromTheLetterAndTheFixedDirectory) {
  TempDir d;
  headless::SetDrives("C=" + drive_.path + ";D=" + d.path);
  package_.defaultDir = "NO CHOICE";
  // Only the directory part of this path is used. The letter d replaces its drive, so the target
  // becomes D:\APP.
  package_.basePath = "C:\\APP";
  headless::PushKey(headless::Ascii('d'));
  headless::PushKey(headless::kEnter);
  headless::PushKey(headless::Ascii('y'), 1);
  // The target is on D, so D is the drive that must be full.
  EndAtShortage('D');
  const headless::RunResult run = Run();
  EXPECT_TRUE(Asked(run));
  EXPECT_TRUE(ReachedSpaceCheck(run));
  EXPECT_EQ(Tree(d.path), std::vector<std::string>{"APP/"});
}

TEST_F(Validation, APathThroughAFileIsAskedForThenReportedByTheDiskCheck) {
  // A file stands where the target needs a directory, so SUB cannot be created even after yes, and
  // the failure has to surface later as a report.
  WriteFile(drive_ / "FILE.TXT", "x");
  TypeLine("C:\\FILE.TXT\\SUB");
  headless::PushKey(headless::Ascii('y'), 1);
  headless::PushKey(headless::kEsc, kAfterPause);
  const headless::RunResult run = Run();
  EXPECT_TRUE(Asked(run));
  const headless::Snapshot* report = Find(run, "- Invalid Path -");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(Shows(*report, 21, 32, "- Invalid Path -", kColour.alert));
  EXPECT_EQ(run.status, kExitLeft) << "back at the field, then Esc";
  // The file in the way must survive the attempt with its content.
  EXPECT_EQ(ReadFile(drive_ / "FILE.TXT"), "x");
}

}  // namespace
}  // namespace testing_pkg
