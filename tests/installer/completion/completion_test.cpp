// Completion: the read-me, the repainted screen, the closing and start windows, the start in
// place with its one ".COM" retry and the failure window.
#include <gtest/gtest.h>

#include "installer/credit.h"
#include "installer/state.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

// Runs the installer to its end on a target that exists beforehand and an archive listing of one
// file, so a test varies little more than the package's fields and the keys that follow the path.
class Completion : public InstallerRun {
 protected:
  void SetUp() override {
    InstallerRun::SetUp();
    MakeDirs(drive_ / "ZAM");
    // A test whose start has to succeed calls this again with a program in the list, because A.TXT
    // alone gives nothing to start.
    UseFakeArchiver({"ZAM/A.TXT"});
  }
  // Installs and then presses the keys given, each after the screen before has flushed.
  headless::RunResult Install(std::initializer_list<uint16_t> keys) {
    // The path is queued before the other keys, since the installer asks for the target first and
    // the given keys answer the screens after it.
    TypeLine("C:\\ZAM");
    for (uint16_t key : keys) headless::PushKey(key, 1);
    return Run();
  }
  // Gives null when no screen held the text, so a test asserts on the result before it
  // dereferences it.
  static const headless::Snapshot* Window(const headless::RunResult& run) {
    return Find(run, "IS NOW INSTALLED");
  }
};

TEST_F(Completion, ClosingWindowWithoutStartCommand) {
  // This value is a marker and no command: the closing window then offers no start and waits for
  // any key, and the list of starts stays empty.
  package_.startCommand = "no start";
  const headless::RunResult run = Install({headless::kF1});
  const headless::Snapshot* w = Window(run);
  ASSERT_NE(w, nullptr);
  // The title has 19 characters, so centring it in 80 columns leaves at least 30 blanks on its
  // left, of which 29 are checked.
  EXPECT_TRUE(Shows(*w, 1, 1, std::string(29, ' '), kColour.bar));
  EXPECT_TRUE(ShowsRounded(*w, 1, "- Zam Trove Setup -", kColour.bar));
  EXPECT_TRUE(Shows(*w, 25, 1, kArchiverCredit, kColour.bar));
  EXPECT_TRUE(Shows(*w, 2, 1, std::string(80, ' '), kColour.body));
  EXPECT_TRUE(FrameAt(*w, 7, 5, 15, 75, kColour.window));
  EXPECT_TRUE(ShowsTruncated(*w, 9, "ZAM TROVE IS NOW INSTALLED", kColour.title));
  // The frame stands in columns 5 and 75, so its inside runs from 6 to 74, which is 69 columns.
  EXPECT_TRUE(Shows(*w, 11, 6, std::string(69, ' '), kColour.window)) << "no hint";
  EXPECT_TRUE(Shows(*w, 13, 25, "Press any key to exit install.", kColour.window));
  EXPECT_EQ(run.status, kExitInstalled);
  EXPECT_EQ(run.keysLeft, 0u) << "an extended key ends it too";
  EXPECT_TRUE(run.events.starts.empty());
  EXPECT_TRUE(Cleared(Final(run), 0x07));
}

TEST_F(Completion, TheHintIsShownUnlessBlankOrNA) {
  // "n/a" counts in either case and with blanks behind it. Blanks in front of a real hint are part
  // of it, so "  GO" is shown with both.
  struct Case {
    const char* hint;
    const char* line;  // empty: none
  } cases[] = {{"", ""},
               {"n/a", ""},
               {"N/A          ", ""},
               {"ZAM /FAST", "To start type \"ZAM /FAST\""},
               {"  GO", "To start type \"  GO\""}};
  for (const Case& c : cases) {
    // The framework calls SetUp once for the whole test, not once per row, so each case prepares
    // its own run here.
    SetUp();
    package_.startHint = c.hint;
    const headless::RunResult run = Install({headless::kEnter});
    const headless::Snapshot* w = Window(run);
    ASSERT_NE(w, nullptr) << c.hint;
    if (*c.line == 0)
      EXPECT_TRUE(Shows(*w, 11, 6, std::string(69, ' '), kColour.window)) << c.hint;
    else
      EXPECT_TRUE(ShowsTruncated(*w, 11, c.line, kColour.window)) << c.hint;
  }
}

TEST_F(Completion, StartWindowIgnoresOtherKeysAndEscEndsWithoutStarting) {
  package_.productName = "Zam Trove";
  package_.startCommand = "Setup";
  // Four keys that the start window has to drop, then the Esc that ends it.
  const headless::RunResult run = Install({headless::Ascii('y'), headless::Ascii('n'),
                                           headless::Ascii(' '), headless::kDown, headless::kEsc});
  const headless::Snapshot* w = Window(run);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(ShowsTruncated(*w, 11, "Press return to start Zam Trove", kColour.window));
  // The window shows the command in capitals, though the package holds "Setup"; the start itself
  // uses the stored spelling, as the retry test below shows.
  EXPECT_TRUE(
      ShowsTruncated(*w, 13, "Press Esc for DOS - The start command is \"SETUP\"", kColour.window));
  EXPECT_EQ(run.status, kExitInstalled);
  // Had one of the first four keys ended the window, at least Esc would still be queued.
  EXPECT_EQ(run.keysLeft, 0u);
  EXPECT_TRUE(run.events.starts.empty());
}

TEST_F(Completion, TheStartIsRetriedOnceWithComThenTheFailureIsShown) {
  package_.startCommand = "Setup";
  // The first Enter asks for the start, the second ends the pause at the failure window.
  const headless::RunResult run = Install({headless::kEnter, headless::kEnter});
  // The name is tried as stored, then with ".COM" added, and no third attempt follows. Both fail
  // because the target holds no such program.
  EXPECT_EQ(run.events.starts, (std::vector<std::string>{"Setup", "Setup.COM"}));
  const headless::Snapshot* failure = Find(run, "failed to start");
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(FrameAt(*failure, 10, 5, 12, 75, kColour.window));
  EXPECT_TRUE(Shows(*failure, 11, 10, "The supplied Startup Command failed to start your Program !",
                    kColour.window));
  EXPECT_TRUE(Shows(*failure, 1, 1, std::string(80, ' '), 0x07)) << "on the cleared screen";
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.keysLeft, 0u) << "a key ends the pause";
}

TEST_F(Completion, TheInstalledProgramIsStartedFromTheTarget) {
  package_.startCommand = "A";
  // Replaces the fixture's list so that "A" finds A.EXE at the first attempt; the expected single
  // start proves that no ".COM" retry took place.
  UseFakeArchiver({"ZAM/A.EXE"});
  const headless::RunResult run = Install({headless::kEnter});
  EXPECT_EQ(run.events.starts, std::vector<std::string>{"A"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Find(run, "failed to start"), nullptr);
}

TEST_F(Completion, TheReadMeIsShownFirstWhenThePackageCarriesOne) {
  package_.readme = "First line of the read-me\r\nSecond\r\n";
  // Esc leaves the read-me viewer and Enter answers the window that follows it.
  const headless::RunResult run = Install({headless::kEsc, headless::kEnter});
  const headless::Snapshot* viewer = Find(run, "First line of the read-me");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(Shows(*viewer, 2, 1, "Read me", kColour.bar));
  EXPECT_TRUE(Shows(*viewer, 3, 1, "First line of the read-me", kColour.body));
  EXPECT_NE(Window(run), nullptr);
  EXPECT_EQ(run.status, kExitInstalled);
}

}  // namespace
}  // namespace testing_pkg
