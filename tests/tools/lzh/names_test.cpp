// Which stored names may be written, and which entries a command-line name selects.
#include "tools/lzh/names.h"

#include <gtest/gtest.h>

#include <string>

namespace lzhtool {
namespace {

// What extraction drops from the front of a stored path; the rest is judged on its own.
TEST(Names, RootPrefixesAreADriveLetterAndLeadingSeparators) {
  const std::pair<const char*, size_t> cases[] = {
      {"PLAIN.TXT", 0}, {"DIR/FILE", 0}, {"/ETC/PASSWD", 1}, {"//TWICE", 2}, {"C:FILE", 2},
      {"c:/DIR/X", 3},  {"Z://X", 4},    {"1:X", 0},         {":X", 0},      {"C", 0},
      {"", 0},          {"/", 1},        {"A:", 2},          {"AB:X", 0},    {"C:/../X", 3},
      {"DIR/C:X", 0},
  };
  for (const auto& [path, length] : cases) {
    EXPECT_EQ(RootPrefixLength(path), length) << '"' << path << '"';
  }
}

TEST(Names, HostilePathsAreRefused) {
  const char* const hostile[] = {
      "",
      "/",
      "/ETC/PASSWD",
      "C:/AUTOEXEC.BAT",
      "C:AUTOEXEC.BAT",
      "..",
      "../X",
      "A/../../X",
      "A/..",
      "./X",
      "A//B",
      "NUL",
      "nul.txt",
      "A/CON/B.TXT",
      "PRN.",
      "AUX.DAT",
      "COM1",
      "com9.x",
      "LPT1.TXT",
      "LPT9",
      "CLOCK$",
      "NUL .TXT",
      "A\\B",
      "A*B",
      "A?B",
      "A\"B",
      "A<B",
      "A>B",
      "A|B",
      "A:B",
      "A;B",
      "A,B",
      "A+B",
      "A=B",
      "A[B]",
      "TAB\tX",
      "BELL\aX",
      "DEL\x7FX",
      "...",
      " ",
      "ESC\x1B/X",
  };
  for (const char* path : hostile) {
    EXPECT_NE(UnsafePathReason(path), nullptr) << '"' << path << '"';
  }
  EXPECT_NE(UnsafePathReason(std::string("A\0B", 3)), nullptr);
}

TEST(Names, HostNamesTakeWhatTheHostTakes) {
  // Ordinary on a host: device names and the characters only DOS forbids.
  for (const char* path : {"nul.txt", "A/CON/B.TXT", "com1", "A+B", "A,B", "A;B", "A=B", "A[B]",
                           "src/g++/x[1];y=2,z"}) {
    EXPECT_EQ(UnsafePathReason(path, true), nullptr) << path;
    EXPECT_NE(UnsafePathReason(path), nullptr) << path;  // still refused for DOS paths
  }
  // Still refused: escapes from the directory, controls, and what means something to the
  // archiver or the host.
  for (const char* path :
       {"", "/", "/ETC/PASSWD", "C:X", "..", "A/../../X", "A//B", "A\\B", "A*B", "A?B", "A\"B",
        "A<B", "A>B", "A|B", "A:B", "TAB\tX", "DEL\x7FX", "...", " "}) {
    EXPECT_NE(UnsafePathReason(path, true), nullptr) << path;
  }
}

TEST(Names, OrdinaryPathsAreAccepted) {
  const char* const safe[] = {
      "README.TXT", "APP/SUB/FILE.DAT", "APP/SUB/",      "COM10",       "COM0",
      "LPT",        "CONFIG.SYS",       "NULL.TXT",      "AUXILIARY",   "~EMPTY.DIR",
      "A.B.C",      "lower.case",       "\x82T\xE9.TXT", "DIR.EXT/X",   "FILE.",
      "..A",        "MY FILE.TXT",      "$ROOT$/X",      "-------.TXT",
  };
  for (const char* path : safe) {
    EXPECT_EQ(UnsafePathReason(path), nullptr) << '"' << path << '"';
  }
}

TEST(Names, DeviceNamesWithOrWithoutExtensionInAnyCase) {
  EXPECT_TRUE(IsDeviceName("con"));
  EXPECT_TRUE(IsDeviceName("Lpt3.prn"));
  EXPECT_TRUE(IsDeviceName("AUX.TXT.BAK"));
  EXPECT_FALSE(IsDeviceName("CONS"));
  EXPECT_FALSE(IsDeviceName("XNUL"));
  EXPECT_FALSE(IsDeviceName("COMA"));
}

TEST(Names, BaseNameDropsDirectoriesAndTheDirectorySlash) {
  EXPECT_EQ(BaseName("A/B/C.TXT"), "C.TXT");
  EXPECT_EQ(BaseName("C.TXT"), "C.TXT");
  EXPECT_EQ(BaseName("A/B/"), "B");
}

TEST(Names, Selection) {
  struct Case {
    const char* name;
    const char* stored;
    bool fullPath;
    bool selects;
  };
  const Case cases[] = {
      // The installer's call: the whole path, with '\', /p1.
      {"R\\DOCS\\READ.TXT", "R/DOCS/READ.TXT", true, true},
      {"r\\docs\\read.txt", "R/DOCS/READ.TXT", true, true},
      {"R/DOCS/READ.TXT", "R/DOCS/READ.TXT", true, true},
      {"R\\DOCS\\READ.TXT", "R/OTHER/READ.TXT", true, false},
      {"DOCS\\READ.TXT", "R/DOCS/READ.TXT", true, false},
      {"R\\DOCS\\READ.TX", "R/DOCS/READ.TXT", true, false},
      {"R\\DOCS", "R/DOCS/READ.TXT", true, false},
      // /p1 with a bare name: only an entry at the top level.
      {"READ.TXT", "READ.TXT", true, true},
      {"READ.TXT", "R/DOCS/READ.TXT", true, false},
      // Without /p1 a bare name matches in any directory, a name with a directory the path.
      {"READ.TXT", "R/DOCS/READ.TXT", false, true},
      {"read.txt", "READ.TXT", false, true},
      {"READ.TX", "R/DOCS/READ.TXT", false, false},
      {"DOCS\\READ.TXT", "R/DOCS/READ.TXT", false, false},
      {"R\\DOCS\\READ.TXT", "R/DOCS/READ.TXT", false, true},
      // Wildcards stay inside one component.
      {"*.TXT", "R/DOCS/READ.TXT", false, true},
      {"*.TXT", "R/DOCS/READ.DOC", false, false},
      {"R*", "R/DOCS/READ.TXT", true, false},
      {"R\\*\\READ.TXT", "R/DOCS/READ.TXT", true, true},
      {"R\\*", "R/DOCS/READ.TXT", true, false},
      {"RE?D.TXT", "READ.TXT", false, true},
      {"RE?D.TXT", "RED.TXT", false, false},
      {"*.*", "README", false, true},
      {"*.*", "A/B/README.TXT", false, true},
      {"*", "A/B/README.TXT", false, true},
      {"R*D*.T?T", "READ.TXT", false, true},
      // A directory entry is named without its slash.
      {"R\\DOCS", "R/DOCS/", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamePattern(c.name, c.fullPath).Selects(c.stored), c.selects)
        << c.name << " vs " << c.stored << (c.fullPath ? " /p1" : "");
  }
}

}  // namespace
}  // namespace lzhtool
