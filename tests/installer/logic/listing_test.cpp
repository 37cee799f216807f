/*
 * Checks how names from an archive's listing become directories below the target and commands for
 * the archiver. CollectDirectory gathers the directories, SortByLength puts parents first,
 * FindRootCut tells how many leading characters to drop, and MapBelowTarget puts the rest behind
 * TargetPath. Listing names have slashes, while the mapping and the command work with backslashes.
 */
#include <gtest/gtest.h>

#include "installer/listing.h"
#include "installer/state.h"

namespace {

TEST(SafeEntryName, RelativeDosPathsPass) {
  // COMMAND.COM and COM10 begin like a device name, so the match has to cover the whole name
  // before the dot.
  for (const char* name :
       {"R/DOCS/READ.TXT", "ZAM/~EMPTY.DIR", "TOP.TXT", "A/B/C/D/E/F.G", "R/$DATA/X_1~2.@#!",
        "R/COMMAND.COM", "R/CONFIG.SYS", "R/COM10", "R/\x82T\x82.TXT"})
    EXPECT_TRUE(SafeEntryName(name)) << name;
}

TEST(SafeEntryName, NamesThatWouldLeaveTheTargetOrChangeTheCommandAreRefused) {
  // Device names are refused in any case and with any extension, as "R/nul.txt" shows.
  for (const char* name :
       {"",          "/ETC/PASSWD", "C:/X.TXT",   "R/../../X", "R/./X",   "../X",    "R//X",
        "R/X/",      "R/.HID",      "R/A B.TXT",  "R/X>Y",     "R/X|Y",   "R/X<Y",   "R/%PATH%",
        "R/A\\B",    "R/A*",        "R/A?",       "R/A\"B",    "R/A;B",   "R/A,B",   "R/A=B",
        "R/A+B",     "R/[A]",       "R/A&B",      "R/A\tB",    "R/A\x7f", "-X",      "R/CON",
        "R/nul.txt", "R/Lpt1",      "R/COM3.DAT", "R/AUX",     "R/PRN",   "R/CLOCK$"})
    EXPECT_FALSE(SafeEntryName(name)) << name;
}

TEST(ArchiveDirectories, FirstSeenOnceShorterFirstEqualLengthsInListingOrder) {
  std::vector<std::string> dirs;
  // Belongs to `dirs` and is carried from call to call, so that a directory met before is not
  // added twice.
  std::string seen;
  for (const char* name : {"R/B/X.TXT", "R/Y.TXT", "R/B/Z.TXT", "R/A/W.TXT", "R/B/V.TXT"})
    CollectDirectory(name, dirs, seen);
  EXPECT_EQ(dirs, (std::vector<std::string>{"R/B/", "R/", "R/A/"}));
  // "R/B/" and "R/A/" have four characters each and keep their order; the sort is stable, not
  // alphabetical.
  EXPECT_EQ(SortByLength(dirs), (std::vector<std::string>{"R/", "R/B/", "R/A/"}));
  // A parent always comes before its children, whatever the listing's order.
  EXPECT_EQ(SortByLength({"R/A/B/C/", "R/A/", "R/A/B/", "R/"}),
            (std::vector<std::string>{"R/", "R/A/", "R/A/B/", "R/A/B/C/"}));
}

TEST(ArchiveDirectories, KeyOfADirectoryMatchesOnlyItself) {
  std::vector<std::string> dirs;
  std::string seen;
  // "R/A" is the beginning of "R/AB", so a search by bare prefix would take "R/A/" as seen and
  // lose it.
  for (const char* name : {"R/AB/X", "R/A/X", "R/B/X", "R/AB/Y"})
    CollectDirectory(name, dirs, seen);
  EXPECT_EQ(dirs, (std::vector<std::string>{"R/AB/", "R/A/", "R/B/"}));
}

struct RootCutCase {
  std::vector<std::string> sorted;
  bool topLevel;
  // The length of the common directory without its slash, 3 for "ZAM/", or -1 when nothing is to
  // be cut.
  int16_t rootCut;
};

TEST(ArchiveDirectories, RootCutIsTheCommonDirectoryOrNoneWithoutOne) {
  const RootCutCase cases[] = {
      {{"ZAM/", "ZAM/A/", "ZAM/A/B/"}, false, 3},
      {{"ZAM/"}, false, 3},
      {{"ZAM/", "ZAM/A/"}, true, -1},
      // ZAMX/ does not lie below ZAM/: cutting three characters would put it beside the target.
      {{"ZAM/", "ZAMX/Y/"}, false, -1},
      {{"A/", "B/"}, false, -1},
      {{}, true, -1},
  };
  for (const RootCutCase& c : cases)
    EXPECT_EQ(FindRootCut(c.sorted, c.topLevel), c.rootCut) << testing::PrintToString(c.sorted);
}

struct MapCase {
  const char* target;
  const char* dir;
  int16_t rootCut;
  const char* mapped;
};

TEST(ArchiveDirectories, MappedBelowTheTarget) {
  // A cut of 1 turns "R\DOCS" into "\DOCS", which brings its own backslash. With -1 one is put in
  // between, except for an empty directory, which gives the target itself.
  const MapCase cases[] = {
      {"C:\\APP", "R", 1, "C:\\APP"}, {"C:\\APP", "R\\DOCS", 1, "C:\\APP\\DOCS"},
      {"D:", "R", 1, "D:"},           {"D:", "R\\DATA\\X", 1, "D:\\DATA\\X"},
      {"C:\\APP", "", -1, "C:\\APP"}, {"C:\\APP", "SUB\\X", -1, "C:\\APP\\SUB\\X"},
      {"D:", "SUB", -1, "D:\\SUB"},
  };
  for (const MapCase& c : cases) {
    TargetPath = c.target;
    EXPECT_EQ(MapBelowTarget(c.dir, c.rootCut), c.mapped) << c.target << " " << c.dir;
  }
}

TEST(ExtractCommand, TargetSwitchesArchiveAndTheWholeName) {
  TargetPath = "C:\\APP";
  EXPECT_EQ(ExtractCommand("R\\DOCS\\READ.TXT"),
            "C:\\APP\\~lha e /p1m1c1a1n2 C:\\APP\\~PACK1.LZH R\\DOCS\\READ.TXT");
  // A drive root is held without its backslash, so joining gives "D:\~lha" and not a doubled one.
  TargetPath = "D:";
  EXPECT_EQ(ExtractCommand("R\\X"), "D:\\~lha e /p1m1c1a1n2 D:\\~PACK1.LZH R\\X");
}

}  // namespace
