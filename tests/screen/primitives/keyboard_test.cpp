/*
 * Checks the waiting, key and disk-space helpers against a simulated clock, keyboard and set of
 * drives. Keys are queued with an optional delay in ticks, and waiting moves the clock on, so the
 * tests can state exact times.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/primitives.h"

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

TEST_F(Keyboard, WaitTicksCountsClockChanges) {
  WaitTicks(0);
  EXPECT_EQ(headless::Now(), 0u);
  WaitTicks(80);
  EXPECT_EQ(headless::Now(), 80u);
  // Keys do not end a fixed pause, and it leaves them waiting.
  headless::PushKey(headless::kEnter);
  // The clock goes from 80 to 84 although Enter is already waiting.
  WaitTicks(4);
  EXPECT_EQ(headless::Now(), 84u);
  EXPECT_EQ(headless::KeysLeft(), 1u);
}

TEST_F(Keyboard, FlushDropsOnlyKeysAlreadyTyped) {
  headless::PushText("abc");
  // Esc arrives five ticks later, after the flush, so it survives.
  headless::PushKey(headless::kEsc, 5);
  FlushKeyboard();
  EXPECT_EQ(headless::KeysLeft(), 1u);
  EXPECT_EQ(WaitKey(), headless::kEsc);
}

TEST_F(Keyboard, WaitKeyReturnsExtendedKeys) {
  headless::PushKey(headless::kUp, 3);
  headless::PushKey(headless::Ascii('q'));
  EXPECT_EQ(WaitKey(), headless::kUp);
  EXPECT_EQ(WaitKey() & 0xFF, 'q');
}

TEST_F(Keyboard, PauseOrKeyEndsEarlyOnAKey) {
  headless::PushKey(headless::kF1, 10);
  EXPECT_TRUE(PauseOrKey(40));
  EXPECT_EQ(headless::Now(), 10u);
  EXPECT_EQ(headless::KeysLeft(), 0u);
  // The first call used up the key at tick 10, so this one runs its full 40 ticks, to 50.
  EXPECT_FALSE(PauseOrKey(40));
  EXPECT_EQ(headless::Now(), 50u);
}

TEST_F(Keyboard, SetBlinkingTakesTheLowBit) {
  SetBlinking(0);
  EXPECT_FALSE(headless::Recorded().blink);
  SetBlinking(3);
  EXPECT_TRUE(headless::Recorded().blink);
  SetBlinking(2);
  EXPECT_FALSE(headless::Recorded().blink);
}

TEST_F(Keyboard, FreeDiskBytesOfCurrentAndNamedDrive) {
  headless::SetDrives("C=/tmp;D=/tmp");
  headless::SetFreeBytes('C', 123456);
  headless::SetFreeBytes('D', 7);
  EXPECT_EQ(FreeDiskBytes(3), 123456);
  // Drive 0 means the current drive, here C, while 3 and 4 name C and D.
  EXPECT_EQ(FreeDiskBytes(0), 123456);
  EXPECT_EQ(FreeDiskBytes(4), 7);
}

}  // namespace
