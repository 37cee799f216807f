/*
 * Checks, on plain strings and without any drive, how a target path is split into the directories
 * that lead to it and which characters it may hold.
 */
#include <gtest/gtest.h>

#include "installer/validation.h"

namespace {

struct LevelsCase {
  const char* target;
  std::vector<std::string> levels;
};

TEST(DirectoryLevels, EveryLeadingPartBeforeABackslashThenTheTargetItself) {
  // A doubled backslash is cut before each of the two, which gives the level "E:\A\".
  const LevelsCase cases[] = {
      {"C:\\A\\B\\C", {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}},
      {"C:\\GAMES", {"C:\\GAMES"}},
      // The root's backslash at position 3 is never a level boundary.
      {"D:\\X\\", {"D:\\X", "D:\\X\\"}},
      {"E:\\A\\\\B", {"E:\\A", "E:\\A\\", "E:\\A\\\\B"}},
  };
  for (const LevelsCase& c : cases) EXPECT_EQ(DirectoryLevels(c.target), c.levels) << c.target;
}

}  // namespace

namespace {

TEST(PlainTargetPath, CharactersDosForbidsOrTheInterpreterActsOnAreRefused) {
  for (const char* target : {"C:\\APPS", "D:\\A\\B-C\\D_E~1", "C:\\$X\\#1", "C:\\"})
    EXPECT_TRUE(PlainTargetPath(target)) << target;
  // The colon is refused in "C:\A:B" although the one behind the drive letter passes.
  for (const char* target : {"C:\\A B", "C:\\A>B", "C:\\A|B", "C:\\A<B", "C:\\A\"B", "C:\\A*",
                             "C:\\A?", "C:\\A:B", "C:\\A;B", "C:\\A,B", "C:\\%X%", "C:\\A\tB"})
    EXPECT_FALSE(PlainTargetPath(target)) << target;
}

}  // namespace
