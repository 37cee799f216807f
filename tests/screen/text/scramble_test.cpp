/*
 * Checks that ScrambleText works in place, undoes itself when run twice with one key, and repeats
 * a key shorter than the text.
 */
#include "screen/scramble.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrambleText, IsItsOwnInverse) {
  std::string plain = "ZAMTROVE DELUXE  \x01\xFF";
  std::string text = plain;
  ScrambleText(text, ScrambleKey());
  // Without this check a ScrambleText that did nothing would also count as its own inverse.
  EXPECT_NE(text, plain);
  ScrambleText(text, ScrambleKey());
  EXPECT_EQ(text, plain);
}

TEST(ScrambleText, RestartsTheKeyWhenItRunsOut) {
  // A key of distinct bytes shows which key byte each text byte met.
  std::string key;
  for (int i = 0; i < 30; ++i) key += static_cast<char>(0x41 + i);
  // A zero byte turns into the key byte it meets, so text[30] must show key[0] again.
  std::string text(40, '\0');
  ScrambleText(text, key);
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(text[i], key[i % 30]) << i;
}

TEST(ScrambleText, EmptyTextOrKeyChangesNothing) {
  std::string text = "abc";
  ScrambleText(text, "");
  EXPECT_EQ(text, "abc");
  std::string empty;
  ScrambleText(empty, ScrambleKey());
  EXPECT_EQ(empty, "");
}

TEST(ScrambleKey, RepeatsTheKeyCharacter) {
  EXPECT_EQ(ScrambleKey(), std::string(kScrambleKeyLength, kScrambleKeyChar));
}

}  // namespace
