// Unpacking: the directories created below the target, one archiver run per entry in its own
// directory, the unpacking window, the clean-up, and the listings that are not as expected.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "installer/steps.h"
#include "screen/text.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

class Unpacking : public InstallerRun {
 protected:
  void SetUp() override {
    InstallerRun::SetUp();
    package_.basePath = "C:\\SRC";
  }
  headless::RunResult Install(const std::string& target = "C:\\APP") {
    TypeLine(target);
    headless::PushKey(headless::Ascii('y'), 1);  // create the target
    headless::PushKey(headless::kEnter, 100);    // any notice, then the closing window
    headless::PushKey(headless::kEnter, 100);
    return Run();
  }
  // Into the unpacking of C:\APP, past its notice, and out by Esc at the target field.
  headless::RunResult InstallAndLeave() {
    TypeLine("C:\\APP");
    headless::PushKey(headless::Ascii('y'), 1);
    headless::PushKey(headless::kEnter, 100);
    headless::PushKey(headless::kEsc, 1);
    return Run();
  }
};

TEST_F(Unpacking, EachEntryIsExtractedByItsOwnRunInItsTargetDirectory) {
  UseFakeArchiver({"SRC/DOCS/READ.TXT", "SRC/A.TXT", "SRC/E/~EMPTY.DIR", "SRC/DOCS/X/Y.TXT"});
  package_.dirList = {"C:\\SRC\\E"};
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled) << run.errorOutput;
  const std::string app = drive_ / "APP";
  const std::vector<std::string> expected = {
      app + "|l /x1 ~PACK1.LZH",
      app + "/DOCS|e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH SRC\\DOCS\\READ.TXT",
      app + "|e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH SRC\\A.TXT",
      app + "/E|e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH SRC\\E\\~EMPTY.DIR",
      app + "/DOCS/X|e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH SRC\\DOCS\\X\\Y.TXT"};
  EXPECT_EQ(ArchiverLog(), expected);
  ASSERT_EQ(run.events.commands.size(), 5u);
  EXPECT_EQ(run.events.commands[1],
            "C:\\APP\\~lha e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH SRC\\DOCS\\READ.TXT");
  // Temporaries and the marker are gone; the empty directory stays.
  EXPECT_EQ(Tree(app), (std::vector<std::string>{"A.TXT", "DOCS/", "DOCS/READ.TXT", "DOCS/X/",
                                                 "DOCS/X/Y.TXT", "E/"}));
  EXPECT_EQ(ReadFile(app + "/DOCS/READ.TXT"), "extracted SRC\\DOCS\\READ.TXT");
}

TEST_F(Unpacking, TheWindowShowsEachPathCutTo50Characters) {
  const std::string deep = "SRC/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/NAME.TXT";
  // The unsafe names stop the screen with their reports, so each shown path can be seen.
  UseFakeArchiver({"SRC/A.TXT", deep, deep + " X", "SRC/../BAD"});
  const headless::RunResult run = Install();
  const std::string cut = "C:\\APP\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFG";
  ASSERT_EQ(cut.size(), 50u);
  const headless::Snapshot* window = Find(run, cut);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(FrameAt(*window, 13, 5, 15, 75, kColour.alert));
  EXPECT_TRUE(Shows(*window, 14, 10, " ", kColour.field));
  EXPECT_TRUE(Shows(*window, 14, 11, "Unpacking:", kColour.body));
  EXPECT_TRUE(Shows(*window, 14, 21, cut, kColour.field));
  // The unsafe path, shorter than the deep one, leaves nothing of it behind.
  const headless::Snapshot* shorter = Find(run, "..\\BAD");
  ASSERT_NE(shorter, nullptr);
  EXPECT_TRUE(Shows(*shorter, 14, 21, "C:\\APP\\..\\BAD" + std::string(37, ' '), kColour.field));
  EXPECT_EQ(run.status, kExitInstalled) << run.errorOutput;
  EXPECT_TRUE(Exists(drive_ / "APP/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/NAME.TXT"));
}

TEST_F(Unpacking, UnsafeNamesAreReportedSkippedAndCountedTheOthersInstalled) {
  UseFakeArchiver(
      {"SRC/A.TXT", "SRC/../../ESCAPE.TXT", "SRC/B>C", "C:/ROOT.TXT", "SRC/CON", "SRC/B.TXT"});
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled);
  EXPECT_EQ(run.events.beeps, 5);  // the question and four reports
  EXPECT_EQ(Tree(drive_ / "APP"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(Tree(drive_.path),
            (std::vector<std::string>{"APP/", "APP/A.TXT", "APP/B.TXT", "ZAMTROVE.EXE"}));
  const headless::Snapshot* report = Find(run, "- Unsafe name: not installed -");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(FrameAt(*report, 20, 15, 22, 65, kColour.alert));
  const headless::Snapshot* closing = Find(run, "IS NOW INSTALLED");
  ASSERT_NE(closing, nullptr);
  EXPECT_TRUE(ShowsTruncated(*closing, 14, "Left out: 4 archive entries with unsafe names",
                             kColour.window));
  for (const std::string& command : run.events.commands)
    EXPECT_EQ(command.find(".."), std::string::npos) << command;
}

TEST_F(Unpacking, ADirectoryWhoseParentsHoldNoFilesIsCreatedWithThem) {
  UseFakeArchiver({"SRC/A.TXT", "SRC/P/Q/R/DEEP.TXT"});
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled);
  EXPECT_EQ(Tree(drive_ / "APP"),
            (std::vector<std::string>{"A.TXT", "P/", "P/Q/", "P/Q/R/", "P/Q/R/DEEP.TXT"}));
}

TEST_F(Unpacking, TopLevelEntriesGoIntoTheTargetAndTheRestKeepsItsPath) {
  UseFakeArchiver({"TOP.TXT", "SUB/X.TXT"});
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled);
  EXPECT_EQ(Tree(drive_ / "APP"), (std::vector<std::string>{"SUB/", "SUB/X.TXT", "TOP.TXT"}));
}

TEST_F(Unpacking, MarkersAreFoundBelowARootBasePathToo) {
  package_.basePath = "D:\\";
  package_.dirList = {"D:\\DATA"};
  UseFakeArchiver({"ROOT/DATA/~EMPTY.DIR", "ROOT/A.TXT"});
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled);
  EXPECT_EQ(Tree(drive_ / "APP"), (std::vector<std::string>{"A.TXT", "DATA/"}));
}

TEST_F(Unpacking, DirListLinesOutsideBasePathDeleteNothing) {
  MakeDirs(drive_ / "OTHER");
  WriteFile(drive_ / "OTHER/~EMPTY.DIR", "");
  package_.dirList = {"C:\\ELSE\\X", "C:\\SRC\\..\\OTHER"};
  UseFakeArchiver({"SRC/A.TXT"});
  const headless::RunResult run = Install();
  ASSERT_EQ(run.status, kExitInstalled);
  EXPECT_TRUE(Exists(drive_ / "OTHER/~EMPTY.DIR"));
}

TEST_F(Unpacking, AnArchiveWithoutEntriesInstallsNothingAndCleansUp) {
  UseFakeArchiver({});
  const headless::RunResult run = Install();
  const headless::Snapshot* notice = Find(run, "The archive holds no files to install !");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(ShowsRounded(*notice, 21, "The archive holds no files to install !", kColour.alert));
  EXPECT_NE(Find(run, "IS NOW INSTALLED"), nullptr);
  EXPECT_TRUE(Tree(drive_ / "APP").empty());
  EXPECT_EQ(ArchiverLog().size(), 1u);
}

TEST_F(Unpacking, AListingCutShortIsReportedAfterTheCleanUpAndLeadsBackToTheTarget) {
  // The marker's entry comes after the cut: it is never extracted, and its deletion must not
  // take the place of the notice.
  package_.dirList = {"C:\\SRC\\E"};
  UseFakeArchiver({"SRC/A.TXT", "SRC/B.TXT", "SRC/E/~EMPTY.DIR"});
  std::string listing = ReadFile(scratch_ / "listing");
  listing.resize(listing.find("SRC/B.TXT") + 4);
  WriteFile(scratch_ / "listing", listing);
  const headless::RunResult run = InstallAndLeave();
  EXPECT_NE(Find(run, "Archive listing incomplete - not all installed !"), nullptr);
  for (const char* other : {"- File Not Found -", "- Invalid Path -"})
    EXPECT_EQ(Find(run, other), nullptr) << other;
  EXPECT_EQ(Find(run, "IS NOW INSTALLED"), nullptr);
  EXPECT_EQ(run.status, kExitLeft) << "back at the field";
  EXPECT_EQ(Tree(drive_ / "APP"), std::vector<std::string>{"A.TXT"});
}

// The archiver's word counts even when its listing looks whole.
TEST_F(Unpacking, AListingWhoseArchiverFailedIsIncompleteHoweverItEnds) {
  UseFakeArchiver({"SRC/A.TXT", "SRC/B.TXT"});
  WriteFile(scratch_ / "log.faults", "fail listing\n");
  const headless::RunResult run = InstallAndLeave();
  EXPECT_NE(Find(run, "Archive listing incomplete - not all installed !"), nullptr);
  EXPECT_EQ(Find(run, "IS NOW INSTALLED"), nullptr);
  EXPECT_EQ(run.status, kExitLeft);
  for (const std::string& name : Tree(drive_ / "APP"))
    EXPECT_EQ(name.find('~'), std::string::npos) << name;
}

struct ArchiverFault {
  const char* fault;  // what the stand-in archiver does with SRC\B.TXT
  const char* report;
  std::vector<std::string> left;  // in the target afterwards
};

class UnpackingFault : public Unpacking, public testing::WithParamInterface<ArchiverFault> {};

// The first entry is installed, the second fails, the third is never tried; the report names
// what went wrong, the temporaries go, and the run is back at the target field, not done.
TEST_P(UnpackingFault, IsReportedTheTemporariesGoAndTheRunDoesNotClaimSuccess) {
  UseFakeArchiver({"SRC/A.TXT", "SRC/B.TXT", "SRC/C.TXT"});
  WriteFile(scratch_ / "log.faults", std::string(GetParam().fault) + " SRC\\B.TXT\n");
  TypeLine("C:\\APP");
  headless::PushKey(headless::Ascii('y'), 1);
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  const headless::Snapshot* report = Find(run, GetParam().report);
  ASSERT_NE(report, nullptr) << GetParam().fault;
  EXPECT_TRUE(ShowsRounded(*report, 21, GetParam().report, kColour.alert));
  EXPECT_TRUE(FrameAt(*report, 20, 15, 22, 65, kColour.alert));
  EXPECT_EQ(Find(run, "IS NOW INSTALLED"), nullptr);
  EXPECT_EQ(run.status, kExitLeft);
  EXPECT_EQ(Tree(drive_ / "APP"), GetParam().left) << GetParam().fault;
  EXPECT_EQ(ArchiverLog().size(), 3u) << "the listing, A and B";
}

INSTANTIATE_TEST_SUITE_P(
    Archiver, UnpackingFault,
    testing::Values(ArchiverFault{"fail", "- B.TXT not installed -", {"A.TXT"}},
                    ArchiverFault{"vanish", "- B.TXT not installed -", {"A.TXT"}},
                    // What the archiver wrote is its own; the size tells it is wrong.
                    ArchiverFault{"short", "- B.TXT not installed -", {"A.TXT", "B.TXT"}},
                    ArchiverFault{"kill", "- Archiver stopped by a signal -", {"A.TXT"}}),
    [](const auto& param) { return std::string(param.param.fault); });

TEST_F(Unpacking, AnArchiverThatCannotStartIsReportedAsSuch) {
  package_.archiver = "text, not a program";
  TypeLine("C:\\APP");
  headless::PushKey(headless::Ascii('y'), 1);
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  EXPECT_NE(Find(run, "- Archiver cannot start -"), nullptr);
  EXPECT_EQ(run.status, kExitLeft);
  EXPECT_TRUE(Tree(drive_ / "APP").empty()) << "no temporary stays";
}

TEST_F(Unpacking, ACommandLongerThan124CharactersIsNotRunAndIsReported) {
  // 2 x 25 + 32 + the name: a 50-character name passes 124 characters.
  const std::string name = "SRC/" + std::string(8, 'A') + "/" + std::string(8, 'B') + "/" +
                           std::string(8, 'C') + "/" + std::string(8, 'D') + "/" +
                           std::string(8, 'E') + "/F.TXT";
  UseFakeArchiver({name});
  TypeLine("C:\\APPLICATIONS\\ZAMTROVE1");
  headless::PushKey(headless::Ascii('y'), 1);
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  EXPECT_EQ(ArchiverLog().size(), 1u) << "only the listing ran";
  EXPECT_NE(Find(run, "- Illegal Function -"), nullptr);
  EXPECT_EQ(run.status, kExitLeft);
  EXPECT_EQ(Find(run, "IS NOW INSTALLED"), nullptr);
}

}  // namespace
}  // namespace testing_pkg
