// Start-up: display kind, memory check, own-directory check, the patch record, the exit.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "installer/steps.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

class StartUp : public InstallerRun {};

TEST_F(StartUp, MemoryCheckPassesAtExactly250000AndReportsTheShortfallInWholeThousands) {
  struct Case {
    // The shortfall is 250000 minus this, divided by 1000 with the remainder dropped: 238500 lacks
    // 11500 and shows 11, while 249999 lacks 1 and shows 0.
    int32_t free;
    const char* shortfall;  // empty: passes
  } cases[] = {{250000, ""}, {249999, "0"}, {238500, "11"}, {0, "250"}};
  for (const Case& c : cases) {
    SetUp();
    headless::SetFreeMemory(c.free);
    headless::PushKey(headless::kEsc, 1);  // after the message has flushed the keyboard
    const headless::RunResult run = Run();
    const headless::Snapshot* message = Find(run, "Insufficient memory");
    // This tests for the end of an empty string. The text "0" starts with the character '0', so
    // 249999 still counts as a failing case.
    if (*c.shortfall == 0) {
      EXPECT_EQ(message, nullptr) << c.free;
      EXPECT_NE(Find(run, "INSTALLATION PROGRAM"), nullptr) << c.free;
      continue;
    }
    ASSERT_NE(message, nullptr) << c.free;
    EXPECT_TRUE(FrameAt(*message, 10, 10, 16, 70, kColour.alert));
    EXPECT_TRUE(Shows(*message, 12, 22, "Insufficient memory to unpack files !", kColour.alert));
    EXPECT_TRUE(ShowsRounded(
        *message, 14, std::string("Please free up at least ") + c.shortfall + "K and try again.",
        kColour.alert));
    EXPECT_EQ(run.events.beeps, 1);
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.keysLeft, 0u) << "any key ends the message";
    EXPECT_TRUE(Cleared(Final(run), 0x07));
  }
}

TEST_F(StartUp, NotInItsOwnDirectoryTheEmptyFileItCreatedIsDeletedAgain) {
  // With place_ false, Run neither writes a package nor patches the record, so the installer looks
  // for a name that the drive does not hold.
  place_ = false;
  PatchStub("ZAMTROVE.EXE", 300);
  // This key is there to be left over: keysLeft would be 0 if the message had read it.
  headless::PushKey(headless::kEnter);
  const headless::RunResult run = Run();
  const headless::Snapshot* message = Find(run, "must be started");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(FrameAt(*message, 10, 4, 13, 74, kColour.window));
  EXPECT_TRUE(Shows(*message, 11, 13, "ZAMTROVE.EXE must be started from its own directory !",
                    kColour.window));
  EXPECT_TRUE(Shows(*message, 12, 13, "ZAMTROVE.EXE must not be given another file name    !",
                    kColour.window));
  EXPECT_EQ(run.events.beeps, 1);
  EXPECT_EQ(run.keysLeft, 1u) << "the message waits for no key";
  EXPECT_TRUE(Tree(drive_.path).empty()) << "nothing is left behind";
}

// An empty file is treated like a missing one, and it is deleted even though it was there before
// the run.
TEST_F(StartUp, AnExistingEmptyFileOfThatNameCountsAsTheWrongDirectory) {
  place_ = false;
  PatchStub("ZAMTROVE.EXE", 300);
  WriteFile(drive_ / "ZAMTROVE.EXE", "");
  const headless::RunResult run = Run();
  EXPECT_NE(Find(run, "must be started from its own directory"), nullptr);
  EXPECT_FALSE(Exists(drive_ / "ZAMTROVE.EXE"));
}

TEST_F(StartUp, ABareStubRefusesToRunAsAPackage) {
  place_ = false;
  // A blank name and length -1 stand for a stub that no package was attached to. PlacePackage
  // would overwrite both, hence place_ is false.
  PatchStub("            ", -1);
  const headless::RunResult run = Run();
  EXPECT_NE(Find(run, "bare installer stub"), nullptr);
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_TRUE(Tree(drive_.path).empty()) << "no package file is created";
}

// Only bits 4 and 5 count, so the mask is 0x30: 0x4221 leaves 0x20 and gives colour, while 0x30,
// 0x10 and 0 give the mono scheme.
TEST_F(StartUp, OnlyVideoBits10GiveTheColourScheme) {
  struct Case {
    uint16_t equipment;
    bool colour;
  } cases[] = {{0x0020, true}, {0x4221, true}, {0x0030, false}, {0x0000, false}, {0x0010, false}};
  for (const Case& c : cases) {
    SetUp();
    headless::SetEquipmentWord(c.equipment);
    headless::PushKey(headless::kEsc);
    const headless::RunResult run = Run();
    ASSERT_FALSE(run.snapshots.empty());
    const Colours& colours = c.colour ? kColour : kMono;
    const headless::Snapshot& welcome = run.snapshots.front();
    EXPECT_EQ(Attr(welcome, 2, 1), colours.body) << c.equipment;
    EXPECT_EQ(Attr(welcome, 1, 1), colours.bar) << c.equipment;
    EXPECT_TRUE(FrameAt(welcome, 4, 5, 20, 75, colours.window)) << c.equipment;
    EXPECT_TRUE(FrameAt(welcome, 13, 25, 15, 55, colours.alert)) << c.equipment;
  }
}

TEST_F(StartUp, EveryExitClearsTheScreenInTheUsersColours) {
  headless::PushKey(headless::kEsc);
  // The package is placed by hand because Run has no point at which the screen could be changed
  // before the installer starts.
  PlacePackage(drive_.path, package_);
  const headless::RunResult run = headless::RunIsolated([] {
    // Byte 0 of text memory is the first cell's character and byte 1 its attribute. The whole
    // screen must end in this attribute, so the installer has to pick it up before it draws.
    platform::VideoMemory()[1] = 0x1F;  // the user's screen before the installer starts
    ::RunInstaller();
  });
  EXPECT_EQ(run.status, kExitLeft);
  EXPECT_TRUE(Cleared(Final(run), 0x1F));
}

}  // namespace
}  // namespace testing_pkg
