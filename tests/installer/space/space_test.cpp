// The disk space check: the probe file, the required space and the two shortage messages.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "installer/steps.h"
#include "screen/text.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

class DiskSpace : public InstallerRun {
 protected:
  void SetUp() override {
    InstallerRun::SetUp();
    MakeDirs(drive_ / "ZAM");
    package_.sizes = {1000, 5000, 3000};
  }
  // With a fixed free figure the probe changes nothing, so the cluster estimate is 8196:
  // three clusters, the three sizes of one cluster each, the largest once more.
  int32_t Required() const {
    return 7 * 8196 + static_cast<int32_t>(package_.Bytes().size() - package_.stub.size());
  }
};

TEST_F(DiskSpace, AShortageShowsBothMessagesAndEndsWithNothingWritten) {
  headless::SetFreeBytes('C', Required() - 1);
  TypeLine("C:\\ZAM");
  headless::PushKey(headless::kEnter, 1);
  headless::PushKey(headless::kEnter, 1);
  const headless::RunResult run = Run();
  const headless::Snapshot* first = Find(run, "Insufficient Disk Space");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(FrameAt(*first, 10, 5, 12, 75, kColour.window));
  EXPECT_TRUE(Shows(*first, 11, 9, " - Insufficient Disk Space - Please Free some up and Re-try - ",
                    kColour.field));
  const headless::Snapshot* second = Find(run, "Disk space required");
  ASSERT_NE(second, nullptr);
  const std::string figure = " - Disk space required = " + std::to_string(Required()) + " Bytes - ";
  EXPECT_TRUE(ShowsRounded(*second, 11, figure, kColour.field));
  EXPECT_TRUE(Shows(
      *second, 11, 7,
      std::string(static_cast<size_t>(CentreRounded(static_cast<int>(figure.size())) - 7), ' '),
      kColour.window));
  EXPECT_EQ(run.events.beeps, 2);
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(Tree(drive_.path), (std::vector<std::string>{"ZAM/", "ZAMTROVE.EXE"}));
}

TEST_F(DiskSpace, RequiredEqualToAvailablePasses) {
  headless::SetFreeBytes('C', Required());
  headless::SetRecordCommandsOnly(true);  // the run stops at the missing listing
  TypeLine("C:\\ZAM");
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  EXPECT_EQ(Find(run, "Insufficient Disk Space"), nullptr);
  // The extraction followed; what it wrote is gone again once the listing was found missing.
  EXPECT_EQ(run.events.commands, std::vector<std::string>{"~LHA l /x1 ~PACK1.LZH > ~files.lst"});
  EXPECT_FALSE(Exists(drive_ / "ZAM/~PACK1.LZH"));
}

TEST_F(DiskSpace, ADriveWithNothingFreeSkipsTheProbe) {
  headless::SetFreeBytes('C', 0);
  TypeLine("C:\\ZAM");
  headless::PushKey(headless::kEnter, 1);
  headless::PushKey(headless::kEnter, 1);
  const headless::RunResult run = Run();
  // Clusters of 4096: 1000, 5000 and 3000 bytes take 1, 2 and 1; the largest 2; three more.
  const int32_t required = 9 * 4096 + static_cast<int32_t>(package_.Bytes().size() - 300);
  EXPECT_NE(Find(run, " - Disk space required = " + std::to_string(required) + " Bytes - "),
            nullptr);
}

TEST_F(DiskSpace, APreExistingProbeFileSurvivesAndNoProbeIsLeft) {
  WriteFile(drive_ / "ZAM/TST.FIL", "the user's own");
  headless::SetRecordCommandsOnly(true);
  TypeLine("C:\\ZAM");
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  EXPECT_EQ(run.events.commands.size(), 1u) << "the extraction followed";
  EXPECT_EQ(ReadFile(drive_ / "ZAM/TST.FIL"), "the user's own");
  EXPECT_EQ(Tree(drive_ / "ZAM"), std::vector<std::string>{"TST.FIL"}) << "no probe left behind";
}

}  // namespace
}  // namespace testing_pkg
