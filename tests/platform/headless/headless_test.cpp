// The headless platform: virtual clock, key script, screen dumps and snapshots, and runs in a
// child process that end through Exit, hang, or wait for keys that never come.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using headless::Ascii;
using headless::PushKey;

// The simulated machine is state shared by the whole process, so Reset before each test puts the
// clock back to zero and drops leftover keys and the watcher. The exact tick counts expected below
// rest on that.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

// Writes straight into video memory, two bytes a cell: the character, then its attribute. Row and
// column count from 1. Nothing is clipped, so a text too long for its row runs on into the next,
// and one past the last cell would write outside the screen.
void Print(int row, int col, std::string_view text, uint8_t attr) {
  uint8_t* video = platform::VideoMemory();
  for (size_t i = 0; i < text.size(); ++i) {
    // With 80 columns, row 25 column 79 gives 24 * 80 + 78 = 1998, the last cell but one.
    int cell = (row - 1) * platform::kColumns + col - 1 + static_cast<int>(i);
    video[cell * 2] = static_cast<uint8_t>(text[i]);
    video[cell * 2 + 1] = attr;
  }
}

// The toolkit's way of pausing: count changes of the tick counter, sleeping in between.
void WaitTicks(int n) {
  // Each round ends when the counter differs from its start, not when it is larger, so a counter
  // that wraps round does no harm. The Idle call is what lets virtual time go on; a count of zero
  // returns at once.
  for (int i = 0; i < n; ++i) {
    uint32_t start = platform::Ticks();
    while (platform::Ticks() == start) platform::Idle();
  }
}

// The toolkit's way of waiting for a key.
uint16_t WaitKey() {
  while (!platform::KeyAvailable()) platform::Idle();
  // The poll has just seen a key, so this read has nothing to wait for. The waiting is done in
  // Idle, which the test of exhausted keys relies on to tell polling from a blocking ReadKey.
  return platform::ReadKey();
}

TEST_F(Headless, PausesCostVirtualTicksOnly) {
  WaitTicks(80);
  EXPECT_EQ(headless::Now(), 80u);
  EXPECT_EQ(platform::Ticks(), 80u);
  // Keys typed ahead do not cut a pause short, and stay for the next reader.
  PushKey(headless::kEnter);
  // WaitTicks looks at the counter and never at the keys, so the clock goes from 80 to 84 with
  // Enter still queued.
  WaitTicks(4);
  EXPECT_EQ(headless::Now(), 84u);
  ASSERT_TRUE(platform::KeyAvailable());
  EXPECT_EQ(platform::ReadKey(), headless::kEnter);
}

// A delay starts when the key before it is read, not when that key fell due. Here 'a' is read at
// tick 10, 'b' comes at 15, 'c' has no delay and is ready at once, and 'd' comes 30 ticks after
// 'c', at 45.
TEST_F(Headless, KeyDelaysCountFromThePreviousKeyTaken) {
  PushKey(Ascii('a'));
  PushKey(Ascii('b'), 5);
  PushKey(Ascii('c'));
  PushKey(Ascii('d'), 30);
  EXPECT_TRUE(platform::KeyAvailable());
  WaitTicks(10);  // 'a' waits meanwhile; 'b' is due 5 ticks after 'a' is taken
  EXPECT_EQ(platform::ReadKey(), Ascii('a'));
  // The clock still stands at 10 and 'b' is not due before 15.
  EXPECT_FALSE(platform::KeyAvailable());
  EXPECT_EQ(WaitKey(), Ascii('b'));
  EXPECT_EQ(headless::Now(), 15u);
  EXPECT_TRUE(platform::KeyAvailable());
  EXPECT_EQ(platform::ReadKey(), Ascii('c'));
  // ReadKey waits: the clock jumps to the moment the key comes.
  EXPECT_EQ(platform::ReadKey(), Ascii('d'));
  EXPECT_EQ(headless::Now(), 45u);
  EXPECT_EQ(headless::KeysLeft(), 0u);
}

// The high byte is the scan code of the key and the low byte the character, so 'a' and 'A' share
// 0x1E and differ below it. Two characters may also give one key: 0x7F and backspace both become
// 0x0E08.
TEST_F(Headless, OrdinaryKeysCarryTheirBiosScanCodes) {
  struct Case {
    char c;
    uint16_t bios;
  };
  // Values as the PC keyboard BIOS reports them on a US layout.
  const Case cases[] = {{'a', 0x1E61},  {'A', 0x1E41},    {'z', 0x2C7A},    {'1', 0x0231},
                        {'0', 0x0B30},  {'!', 0x0221},    {' ', 0x3920},    {'\\', 0x2B5C},
                        {':', 0x273A},  {'\r', 0x1C0D},   {'\b', 0x0E08},   {'\x7f', 0x0E08},
                        {'\t', 0x0F09}, {'\x1b', 0x011B}, {'\x01', 0x1E01}, {'~', 0x297E}};
  for (const Case& c : cases)
    EXPECT_EQ(Ascii(c.c), c.bios) << "character 0x" << std::hex << int(uint8_t(c.c));
  headless::PushText("C:\\");
  EXPECT_EQ(platform::ReadKey(), 0x2E43);
  EXPECT_EQ(platform::ReadKey(), 0x273A);
  EXPECT_EQ(platform::ReadKey(), 0x2B5C);
}

TEST_F(Headless, ScreenDumpsShowCharactersAndAttributes) {
  Print(1, 1, "Hi", 0x1E);
  Print(25, 79, "\xC9\xBB", 0x4F);
  std::string text = headless::ScreenText();
  // Each of the 25 rows has 80 characters, with one separator between rows and none after the
  // last: 25 * 81 - 1 = 2024.
  ASSERT_EQ(text.size(), 25u * 81 - 1);
  EXPECT_EQ(text.substr(0, 3), "Hi ");
  EXPECT_EQ(text.substr(text.size() - 2), "\xC9\xBB");
  EXPECT_EQ(headless::RowText(25).size(), 80u);
  EXPECT_EQ(headless::RowText(25).substr(78), "\xC9\xBB");
  EXPECT_EQ(headless::RowText(26), "");
  std::string attrs = headless::ScreenAttrs();
  // An attribute takes two hex digits, so a row is 160 characters and its separator.
  ASSERT_EQ(attrs.size(), 25u * 161 - 1);
  // Two cells were printed with 1E; the third still has 07, the attribute of a blank screen.
  EXPECT_EQ(attrs.substr(0, 6), "1E1E07");
  EXPECT_EQ(attrs.substr(attrs.size() - 4), "4F4F");
  EXPECT_EQ(headless::CharAt(25, 80), 0xBB);
  EXPECT_EQ(headless::AttrAt(1, 2), 0x1E);
  // Row 0 and column 81 lie off the screen and give 0, not a neighbouring cell.
  EXPECT_EQ(headless::CharAt(0, 1), 0);
  EXPECT_EQ(headless::AttrAt(1, 81), 0);
}

TEST_F(Headless, SnapshotsAreTakenWhenTheProgramStartsToWaitAfterAChange) {
  PushKey(Ascii('x'), 3);
  PushKey(Ascii('y'));
  WaitTicks(2);  // nothing drawn since the machine started: no snapshot
  EXPECT_TRUE(headless::Snapshots().empty());
  Print(10, 10, "first", 0x07);
  WaitTicks(2);  // one snapshot at the first Idle, none for the following ones
  ASSERT_EQ(headless::Snapshots().size(), 1u);
  // The drawing was done at tick 2 and the picture is taken before Idle moves the clock on.
  EXPECT_EQ(headless::Snapshots()[0].tick, 2u);
  // Offsets into a dump count from 0: row 10 starts at 9 * 81, and column 10 is 9 characters
  // further. In the attribute dump the same cell is at 9 * 161 + 18.
  EXPECT_EQ(headless::Snapshots()[0].text.substr(9 * 81 + 9, 5), "first");
  Print(10, 10, "first", 0x70);  // an attribute change alone counts
  // 'x' has been due since tick 3 and the clock is at 4, so ReadKey takes its snapshot even when
  // the key is already there.
  EXPECT_EQ(platform::ReadKey(), Ascii('x'));
  ASSERT_EQ(headless::Snapshots().size(), 2u);
  EXPECT_EQ(headless::Snapshots()[1].attrs.substr(9 * 161 + 18, 4), "7070");
  EXPECT_EQ(platform::ReadKey(), Ascii('y'));
  // Nothing was drawn between the two reads, so the second adds no snapshot.
  EXPECT_EQ(headless::Snapshots().size(), 2u);
}

TEST_F(Headless, TextModeFollowsTheEquipmentWordAndClearsTheScreen) {
  struct Case {
    uint16_t equipment;
    int mode;
  };
  // Bits 0x30 of the word decide: both set gives mode 7, and the other settings tried here give
  // mode 3. 0x4231 & 0x30 is 0x30, so 7; 0x4221 & 0x30 is 0x20, so 3.
  const Case cases[] = {{0x4221, 3}, {0x0020, 3}, {0x0010, 3}, {0x0030, 7}, {0x4231, 7}};
  for (const Case& c : cases) {
    headless::SetEquipmentWord(c.equipment);
    // Screen and cursor are spoiled anew in each round, or the checks after SetTextMode would pass
    // on what the round before left behind.
    Print(3, 3, "junk", 0x4E);
    platform::SetCursorPos(5, 6);
    platform::SetTextMode();
    EXPECT_EQ(platform::VideoMode(), c.mode) << std::hex << c.equipment;
    EXPECT_EQ(headless::Recorded().videoMode, c.mode);
    EXPECT_EQ(headless::CharAt(3, 3), ' ');
    EXPECT_EQ(headless::AttrAt(3, 3), 0x07);
    EXPECT_EQ(headless::CursorState().row, 1);
    EXPECT_EQ(headless::CursorState().col, 1);
  }
  // The last case left both bits set, so 0x20 here shows that Reset restores the word as well.
  headless::Reset();
  EXPECT_EQ(platform::EquipmentWord() & 0x30, 0x20);
}

TEST_F(Headless, MachineSettingsReachThePlatformServices) {
  EXPECT_EQ(platform::FreeMemory(), 600000);
  headless::SetFreeMemory(249999);
  EXPECT_EQ(platform::FreeMemory(), 249999);

  // Read before anything is overridden, so that the later checks can compare with what the drive
  // reports by itself.
  int32_t real = platform::FreeBytes(3);
  int32_t otherDrive = platform::FreeBytes(4);
  // Drives are named by letter here, in either case, but by number in FreeBytes, where 3 is C.
  headless::SetFreeBytes('c', 123456);
  EXPECT_EQ(platform::FreeBytes(3), 123456);
  EXPECT_EQ(platform::FreeBytes(0), 123456) << "drive 0 is the current drive, C";
  EXPECT_EQ(platform::FreeBytes(4), otherDrive) << "other drives keep theirs";
  // A negative size is no size at all: it takes the override away.
  headless::SetFreeBytes('C', -1);
  EXPECT_EQ(platform::FreeBytes(3), real);

  platform::SelectBlink(false);
  platform::Tone(900, 1);
  platform::Tone(900, 1);
  platform::ShowCursor(false);
  platform::SetCursorPos(14, 39);
  platform::SetCursorShape(0, 12);
  EXPECT_FALSE(headless::Recorded().blink);
  EXPECT_EQ(headless::Recorded().beeps, 2);
  headless::Cursor cursor = headless::CursorState();
  EXPECT_FALSE(cursor.visible);
  EXPECT_EQ(cursor.row, 14);
  EXPECT_EQ(cursor.col, 39);
  EXPECT_EQ(cursor.startLine, 0);
  EXPECT_EQ(cursor.endLine, 12);
}

TEST_F(Headless, RecordedCommandsSucceedWithoutRunning) {
  headless::SetRecordCommandsOnly(true);
  EXPECT_TRUE(platform::RunCommand("~LHA l /x1 ~PACK1.LZH > ~files.lst"));
  EXPECT_TRUE(platform::RunCommand("COPY READTHIS.INS PRN > NUL"));
  ASSERT_EQ(headless::Recorded().commands.size(), 2u);
  EXPECT_EQ(headless::Recorded().commands[1], "COPY READTHIS.INS PRN > NUL");
}

TEST_F(Headless, CommandsRunForRealUnlessOnlyRecorded) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/headless_command_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/A.TXT") << "alpha";
  // Drive C is mapped to the scratch directory, so the bare names in the COPY commands land there.
  headless::SetDrives(std::string("C=") + dir);
  EXPECT_TRUE(platform::RunCommand("COPY A.TXT B.TXT"));
  headless::SetRecordCommandsOnly(true);
  EXPECT_TRUE(platform::RunCommand("COPY A.TXT C.TXT"));
  headless::SetRecordCommandsOnly(false);
  EXPECT_TRUE(platform::FileExists("B.TXT"));
  EXPECT_FALSE(platform::FileExists("C.TXT"));
  const auto& commands = headless::Recorded().commands;
  // Both commands are in the list, the one that ran and the one that was only noted.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "COPY A.TXT B.TXT");
  EXPECT_EQ(commands[1], "COPY A.TXT C.TXT");
  // The hook is back in place after the real run: a third command is recorded too.
  EXPECT_FALSE(platform::RunCommand(std::string(130, 'X')));
  // The overlong command returned false and is still listed, so recording does not depend on
  // success.
  EXPECT_EQ(headless::Recorded().commands.size(), 3u);
  // rmdir removes only an empty directory, so the files have to go first.
  for (const char* name : {"A.TXT", "B.TXT"}) std::remove((std::string(dir) + "/" + name).c_str());
  rmdir(dir);
}

TEST_F(Headless, AWatcherAnswersEachKeyWaitAndSeesEachCommandFirst) {
  // It sees the screen of the moment: the answer depends on what is shown.
  std::vector<std::string> seen;
  // The watcher holds a reference to the local list, so it must be gone before this test returns;
  // the Reset further down sees to that.
  headless::SetWatcher([&seen](headless::Moment moment, std::string_view line) {
    if (moment == headless::Moment::kCommand) {
      seen.push_back("command " + std::string(line) + " over " + headless::RowText(1).substr(0, 5));
      return;
    }
    seen.push_back("wait over " + headless::RowText(1).substr(0, 5));
    if (headless::RowText(1).substr(0, 5) == "first") PushKey(Ascii('1'));
    if (headless::RowText(1).substr(0, 5) == "again") PushKey(Ascii('2'));
  });
  headless::SetRecordCommandsOnly(true);
  PushKey(Ascii('s'));  // a scripted key goes first; the watcher is asked only when none is left
  Print(1, 1, "first", 0x07);
  EXPECT_EQ(platform::ReadKey(), Ascii('s'));
  EXPECT_EQ(platform::ReadKey(), Ascii('1'));
  EXPECT_TRUE(platform::RunCommand("~LHA e X"));
  Print(1, 1, "again", 0x07);
  EXPECT_EQ(platform::ReadKey(), Ascii('2'));
  const std::vector<std::string> want = {"wait over first", "command ~LHA e X over first",
                                         "wait over again"};
  // There is no entry for the read of 's', because a scripted key was there to satisfy it.
  EXPECT_EQ(seen, want);
  EXPECT_EQ(headless::Recorded().commands.size(), 1u);
  // A watcher that pushes nothing leaves the wait to end the run as an empty script does; Reset
  // takes the watcher away.
  headless::RunResult run = headless::RunIsolated([] {
    Print(1, 1, "other", 0x07);
    platform::ReadKey();
  });
  EXPECT_EQ(run.status, headless::kKeysExhausted);
  headless::Reset();
  headless::RunResult unwatched = headless::RunIsolated([] {
    Print(1, 1, "first", 0x07);  // the screen the watcher would have answered
    platform::ReadKey();
  });
  EXPECT_EQ(unwatched.status, headless::kKeysExhausted);
}

TEST_F(Headless, ExitInTheChildBringsBackStatusScreenSnapshotsAndEvents) {
  Print(1, 1, "parent", 0x07);
  headless::SetRecordCommandsOnly(true);
  // Queued in the parent, yet read by the child, which starts from a copy of the parent's machine.
  PushKey(headless::kEnter, 7);
  headless::RunResult run = headless::RunIsolated([] {
    Print(2, 1, "child", 0x1E);
    uint16_t key = WaitKey();
    // Variables set in the child do not reach the parent, so the key it got is reported through
    // the screen.
    Print(3, 1, key == headless::kEnter ? "enter" : "other", 0x1E);
    platform::RunCommand("~LHA l /x1 ~PACK1.LZH > ~files.lst");
    platform::Tone(900, 1);
    platform::SelectBlink(false);
    platform::WriteErr("a complaint\n");
    platform::Exit(3);
  });
  EXPECT_EQ(run.status, 3);
  // Offset 81 is the start of row 2 and 162 the start of row 3; in the attribute dump row 2 starts
  // at 161.
  EXPECT_EQ(run.text.substr(81, 5), "child");
  EXPECT_EQ(run.text.substr(162, 5), "enter");
  EXPECT_EQ(run.attrs.substr(161, 2), "1E");
  // One snapshot when the child began to wait for the key, one at Exit.
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_EQ(run.snapshots[0].tick, 0u);
  EXPECT_EQ(run.snapshots[0].text.substr(162, 5), "     ");
  EXPECT_EQ(run.snapshots[1].tick, 7u);
  EXPECT_EQ(run.snapshots[1].text, run.text);
  ASSERT_EQ(run.events.commands.size(), 1u);
  EXPECT_EQ(run.events.commands[0], "~LHA l /x1 ~PACK1.LZH > ~files.lst");
  EXPECT_EQ(run.events.beeps, 1);
  EXPECT_FALSE(run.events.blink);
  EXPECT_EQ(run.errorOutput, "a complaint\n");
  EXPECT_EQ(run.keysLeft, 0u);
  // The parent's machine is as it was.
  EXPECT_EQ(headless::RowText(1).substr(0, 6), "parent");
  EXPECT_EQ(headless::RowText(2).substr(0, 5), "     ");
  // The child used up its own copy of Enter; the parent's is still queued.
  EXPECT_EQ(headless::KeysLeft(), 1u);
  EXPECT_TRUE(headless::Recorded().blink);
}

TEST_F(Headless, ABodyThatReturnsEndsWithStatusZero) {
  headless::PushText("ab");
  headless::RunResult run = headless::RunIsolated([] { platform::ReadKey(); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.keysLeft, 1u);
  EXPECT_TRUE(run.errorOutput.empty());
}

TEST_F(Headless, AHungChildIsCutOffAtTheTimeout) {
  headless::RunResult run = headless::RunIsolated(
      [] {
        Print(5, 1, "stuck", 0x4E);
        platform::Tone(900, 1);
        // The wait gives the one snapshot expected below; the endless loop after it never calls
        // Idle.
        WaitTicks(1);
        for (;;) {
          // A loop that never waits: the virtual clock cannot help it.
          platform::KeyAvailable();
        }
      },
      1);
  // -1 marks a child that was cut off. The screen, the beep and the snapshot still come back,
  // though it never reached Exit.
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.text.substr(4 * 81, 5), "stuck");
  EXPECT_EQ(run.attrs.substr(4 * 161, 2), "4E");
  EXPECT_EQ(run.events.beeps, 1);
  ASSERT_EQ(run.snapshots.size(), 1u);
}

TEST_F(Headless, WaitingForKeysTheScriptNoLongerHasEndsTheRun) {
  struct Case {
    const char* name;
    void (*body)();
    const char* where;
  };
  // Each body asks for two keys where the script holds one, so the first is served and the second
  // wait ends the run. The last field is the call that the error text must name.
  const Case cases[] = {
      {"ReadKey",
       [] {
         platform::ReadKey();
         platform::ReadKey();
       },
       "ReadKey"},
      {"polling",
       [] {
         WaitKey();
         WaitKey();
       },
       "Idle"},
  };
  for (const Case& c : cases) {
    PushKey(Ascii('q'));
    headless::RunResult run = headless::RunIsolated([&] {
      Print(1, 1, "waiting", 0x07);
      c.body();
    });
    EXPECT_EQ(run.status, headless::kKeysExhausted) << c.name;
    EXPECT_NE(run.errorOutput.find("exhausted"), std::string::npos) << c.name;
    EXPECT_NE(run.errorOutput.find(c.where), std::string::npos) << c.name;
    ASSERT_FALSE(run.snapshots.empty()) << c.name;
    EXPECT_EQ(run.snapshots.back().text.substr(0, 7), "waiting") << c.name;
    // The child took only its copy of 'q'. Without this Reset the next round would start with two
    // keys, and its body would return normally with status 0.
    headless::Reset();
  }
}

TEST_F(Headless, ALongPauseWithNoKeysLeftIsNotTakenForAHang) {
  // 160 ticks go by with an empty script, but WaitTicks never asks for a key, unlike the polling
  // case above.
  headless::RunResult run = headless::RunIsolated([] {
    WaitTicks(80);
    WaitTicks(80);
    platform::Exit(0);
  });
  EXPECT_EQ(run.status, 0);
}

TEST_F(Headless, StartProgramEndsTheRunOnlyWhenTheProgramExists) {
  char dir[] = "/tmp/headless_start_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/GAME.EXE") << "MZ";
  headless::SetDrives(std::string("C=") + dir);

  headless::RunResult missing = headless::RunIsolated([] {
    bool started = platform::StartProgram("NOGAME");
    // The status tells the outcomes apart: 10 if the start claimed success, 21 if it failed with
    // kFileNotFound, 20 if it failed with another error.
    platform::Exit(started ? 10 : 20 + (platform::LastError() == platform::kFileNotFound));
  });
  EXPECT_EQ(missing.status, 21);
  // A start that fails is recorded all the same.
  ASSERT_EQ(missing.events.starts.size(), 1u);
  EXPECT_EQ(missing.events.starts[0], "NOGAME");

  headless::RunResult found = headless::RunIsolated([] {
    platform::StartProgram("GAME");
    // Reached only if StartProgram returns, so status 0 instead of 30 shows that it ended the run.
    // The name is given without its extension and GAME.EXE is found.
    platform::Exit(30);
  });
  EXPECT_EQ(found.status, 0);
  ASSERT_EQ(found.events.starts.size(), 1u);
  EXPECT_EQ(found.events.starts[0], "GAME");

  std::remove((std::string(dir) + "/GAME.EXE").c_str());
  rmdir(dir);
}

}  // namespace
