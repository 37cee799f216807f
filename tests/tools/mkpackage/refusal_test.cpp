// What the installer could not install is refused, with a message naming the field or the
// file, and no package (nor a temporary file) is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "helpers.h"

namespace mkpackage_test {
namespace {

// One row of the table: how to prepare the product, what to change on the command line and what
// the error output must contain. The expected texts are searched for separately, so their order
// does not matter.
struct Refusal {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  std::string name;
  std::function<void(const fs::path&)> make;  // the product tree; a valid one when empty
  std::vector<std::string> args;              // replacing the defaults of the same option
  std::vector<std::string> expected;          // each must be in the message
};

// googletest finds this by argument-dependent lookup, so it has to stay in Refusal's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

// Other cases build on these two files: --start APP finds APP.EXE, and DOCS/readme.txt collides
// with DOCS/README.TXT.
void Plain(const fs::path& dir) {
  WriteFile(dir / "APP.EXE", "program");
  WriteFile(dir / "DOCS" / "README.TXT", "text");
}

// Gives a function that lays down the plain product plus one more entry: a directory when relative
// ends in a slash, else a one-byte file. relative must not be empty, since back() reads its last
// character. It is captured by value because the function runs long after the argument is gone.
std::function<void(const fs::path&)> With(const std::string& relative) {
  return [relative](const fs::path& dir) {
    Plain(dir);
    if (relative.back() == '/')
      fs::create_directories(dir / relative);
    else
      WriteFile(dir / relative, "x");
  };
}

std::vector<Refusal> Refusals() {
  // "APP/" is 4 characters, three directories with their slashes 27 and the file name 12, together
  // 43. The message shows the path with APP/ in front, while With takes it relative to the
  // product, hence substr(4) in the row.
  std::string path43 = "APP/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH.TXT";  // 43 characters
  // Each level adds a separator and 8 letters, so seven add 63 to the 6 of C:\APP, which gives the
  // 69 characters the message must state.
  std::string deep;  // seven levels: C:\APP and 63 characters more
  for (char c = 'A'; c <= 'G'; ++c) deep += std::string(8, c) + "/";
  deep += "H.TXT";
  // Over-long values are one character past their limit, such as 41 for 40, or 3 + 8 + 1 + 8 + 1 +
  // 5 = 26 for 25, so a limit that is off by one shows up. The DifferOnlyInCase row needs a file
  // system that tells case apart; elsewhere the second file would overwrite the first.
  return {
      {"ProductNameTooLong",
       Plain,
       {"--product", std::string(41, 'P')},
       {"mkpackage: --product: \"PPPP", "41 characters, at most 40"}},
      {"ScreenTitleTooLong", Plain, {"--title", std::string(41, 'T')}, {"--title: ", "at most 40"}},
      {"DefaultDirTooLong",
       Plain,
       {"--default-dir", "C:\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\ABCDE"},
       {"--default-dir: ", "26 characters, at most 25"}},
      {"BasePathTooLong",
       Plain,
       {"--base-path", "C:\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\ABCDE"},
       {"--base-path: ", "at most 25"}},
      {"StartCommandTooLong",
       Plain,
       {"--start", "ABCDEFGHI"},
       {"--start: ", "9 characters, at most 8"}},
      {"StartHintTooLong", Plain, {"--hint", std::string(31, 'h')}, {"--hint: ", "at most 30"}},
      {"FieldOutsideCodePage437",
       Plain,
       {"--product", "Euro \xE2\x82\xAC"},
       {"--product: \"Euro \xE2\x82\xAC\": character 6, \"\xE2\x82\xAC\" (U+20AC), is not in code "
        "page 437",
        "--replace-unmappable"}},
      {"BasePathWithoutDrive",
       Plain,
       {"--base-path", "\\APP"},
       {"--base-path: ", "drive letter, a colon and a backslash"}},
      {"BasePathWithoutBackslash",
       Plain,
       {"--base-path", "C:APP"},
       {"--base-path: ", "drive letter, a colon and a backslash"}},
      {"BasePathNameNotDos",
       Plain,
       {"--base-path", "C:\\PROGRAM FILES"},
       {"--base-path: ", "PROGRAM FILES", "space"}},
      {"DefaultDirNotAPath", Plain, {"--default-dir", "APPS"}, {"--default-dir: ", "drive letter"}},
      {"NameNotEightThree",
       With("LONGFILENAME.TXT"),
       {},
       {"LONGFILENAME.TXT", "more than 8 characters"}},
      {"ExtensionTooLong", With("DOCS/NOTES.TEXT"), {}, {"NOTES.TEXT", "extension of more than 3"}},
      {"TwoDots", With("A.B.C"), {}, {"A.B.C", "more than one dot"}},
      {"Space", With("MY FILE.TXT"), {}, {"MY FILE.TXT", "space"}},
      {"ForbiddenCharacter", With("A+B.TXT"), {}, {"A+B.TXT", "character +"}},
      {"Redirection", With("A>B"), {}, {"A>B", "character >"}},
      {"NonAscii", With("CAF\xC3\x89.TXT"), {}, {"CAF", "outside ASCII"}},
      {"DeviceName", With("DOCS/con.txt"), {}, {"con.txt", "device name CON"}},
      {"DeviceNameDirectory", With("LPT1/"), {}, {"LPT1", "device name LPT1"}},
      {"DirectoryNotDos", With("LONG DIR/"), {}, {"LONG DIR", "space"}},
      {"DifferOnlyInCase",
       With("DOCS/readme.txt"),
       {},
       {"README.TXT", "readme.txt", "only in case"}},
      {"ReservedByTheInstaller",
       With("~LHA.EXE"),
       {},
       {"~LHA.EXE", "the installer uses this name"}},
      {"StartCommandNamesNoProgram",
       Plain,
       {"--start", "SETUP"},
       {"--start: ", "SETUP.EXE or SETUP.COM", "names no program"}},
      {"StartCommandOnlyInASubdirectory",
       With("DOCS/SETUP.EXE"),
       {"--start", "SETUP"},
       {"--start: ", "names no program"}},
      {"StartCommandBatchFile",
       With("GO.BAT"),
       {"--start", "GO.BAT"},
       {"--start: ", "not a program"}},
      {"ExtractionCommandTooLong",
       With(path43.substr(4)),
       {"--base-path", "C:\\APP", "--default-dir",
        "C:\\" + std::string(8, 'X') + "\\" + std::string(8, 'Y') + "\\ABCD"},
       {path43, "125 characters", "C:\\XXXXXXXX\\YYYYYYYY\\ABCD", "at most 24 characters"}},
      {"DirectoryPathTooLongForDos",
       With(deep),
       {},
       {"APP/" + deep, "its directory would be 69 characters"}},
      {"PackageNameNotExe", Plain, {"--name", "SETUP.BIN"}, {"--name: ", ".EXE"}},
      {"PackageNameNotEightThree", Plain, {"--name", "INSTALLER.EXE"}, {"--name: ", "more than 8"}},
      {"ColoursNotNine", Plain, {"--colours", "1,2,3"}, {"--colours: ", "9 are needed"}},
      {"ColourOutOfRange",
       Plain,
       {"--colours", "1,2,3,4,5,6,7,8,9"},
       {"--colours: ", "value 8", "0 to 7"}},
      {"ColourModeNotANumber", Plain, {"--colour-mode", "blue"}, {"--colour-mode: \"blue\""}},
      {"MethodUnknown", Plain, {"--method", "lh1"}, {"--method: ", "lh5, lh6 or lh7"}},
      {"LargerWindowForDos",
       Plain,
       {"--method", "lh6", "--target", "dos"},
       {"--method: ", "the DOS archiver reads only lh5"}},
  };
}

// googletest runs the table under the suite name Cases/Refuses, so the plain TEST(Refuses, ...)
// cases further down form a suite of their own and do not use this class. They set up their own
// directories.
class Refuses : public ::testing::TestWithParam<Refusal> {};

// Builds the command line with the product directory first, then the defaults merged with given. A
// given option replaces the default of the same name or is added: {"--title", "X"} adds,
// {"--product", "X"} replaces "App". The caller still has to write the stub and the archiver.
std::vector<std::string> Arguments(const TempDir& dir, const std::vector<std::string>& given) {
  std::map<std::string, std::string> options = {{"--product", "App"},
                                                {"--default-dir", "C:\\APP"},
                                                {"--stub", (dir / "stub").string()},
                                                {"--archiver", (dir / "lzh").string()},
                                                {"-o", (dir / "out" / "SETUP.EXE").string()}};
  // Reads given as option and value pairs, and an odd last element is dropped. Flags without a
  // value, such as --long-names, therefore have to be appended to the returned list.
  for (size_t i = 0; i + 1 < given.size(); i += 2) options[given[i]] = given[i + 1];
  fs::create_directories(dir / "out");
  std::vector<std::string> args = {(dir / "product").string()};
  for (const auto& [option, value] : options) {
    args.push_back(option);
    args.push_back(value);
  }
  return args;
}

// Each row gets a fresh directory and one run of the builder. The status must be exactly 1, so a
// crash, reported as -1, does not pass for a refusal.
TEST_P(Refuses, WithAMessageNamingTheFieldOrFileAndLeavesNothing) {
  TempDir dir;
  fs::create_directories(dir / "product");
  fs::create_directories(dir / "out");
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  // Called without checking for an empty function, which would throw, so each row has to supply
  // Plain or With.
  GetParam().make(dir / "product");
  RunResult result = Mkpackage(Arguments(dir, GetParam().args));
  EXPECT_EQ(result.status, 1) << result.err;
  for (const auto& text : GetParam().expected)
    EXPECT_NE(result.err.find(text), std::string::npos) << "no \"" << text << "\" in\n"
                                                        << result.err;
  // Messages name options as the user types them, never the record's fields.
  for (const char* field : {"ProductName", "ScreenTitle", "DefaultDir", "BasePath", "StartCommand",
                            "StartHint", "ColourBlock", "ColourMode", "PackageFileName"})
    EXPECT_EQ(result.err.find(field), std::string::npos) << field << " in\n" << result.err;
  // Looks at the whole directory rather than for SETUP.EXE, so a leftover temporary file beside
  // the package fails the test under whatever name it has. It throws if the directory does not
  // exist, which is why out is created beforehand.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// The lambda takes the test name from the row, so a case can be picked by a filter such as
// *ProductNameTooLong instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cases, Refuses, ::testing::ValuesIn(Refusals()),
                         [](const auto& test) { return test.param.name; });

// The valid product of the table builds, so each case fails for its own reason only.
TEST(Refuses, NotTheValidProductItself) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Plain(dir / "product");
  // The counterpart of the StartCommandNamesNoProgram row: APP is accepted because the plain
  // product has APP.EXE at its top level.
  RunResult result = Mkpackage(Arguments(dir, {"--start", "APP"}));
  EXPECT_EQ(result.status, 0) << result.err;
}

// Host-only packages may carry names DOS cannot hold, but not names that split a command line.
TEST(Refuses, LongNamesOnlyWhenAskedAndNeverWithSpaces) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Plain(dir / "product");
  WriteFile(dir / "product" / "Release.Notes.text", "notes");
  std::vector<std::string> args = Arguments(dir, {});
  // Shows that the long name is refused by default, so the success that follows is due to the
  // added flag.
  EXPECT_EQ(Mkpackage(args).status, 1);
  args.push_back("--long-names");
  RunResult built = Mkpackage(args);
  ASSERT_EQ(built.status, 0) << built.err;
  Inspected view = ParseInspect(Mkpackage({"inspect", (dir / "out" / "SETUP.EXE").string()}).out);
  // The stored path is in upper case and starts with APP, the directory of the default C:\APP.
  EXPECT_EQ(view.entries.count("APP/RELEASE.NOTES.TEXT"), 1u);
  // Added after the successful build and run with the same arguments, so the space is what changes
  // the result and --long-names is still in force.
  WriteFile(dir / "product" / "With space.text", "x");
  RunResult refused = Mkpackage(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("With space.text: the name holds a space"), std::string::npos)
      << refused.err;
}

// The target the message names really is the longest that fits: one character more fails.
TEST(Refuses, LongExtractionCommandFitsTheTargetItNames) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  WriteFile(dir / "product" / "ABCDEFGH" / "ABCDEFGH" / "ABCDEFGH" / "ABCDEFGH.TXT", "x");
  // 3 + 8 + 1 + 8 + 1 + 4 = 25 characters, the longest --default-dir accepted, so the refusal
  // comes from the extraction command and not from the field's own limit.
  std::string base = "C:\\" + std::string(8, 'X') + "\\" + std::string(8, 'Y') + "\\ABCD";
  RunResult refused = Mkpackage(Arguments(dir, {"--base-path", "C:\\APP", "--default-dir", base}));
  ASSERT_EQ(refused.status, 1);
  size_t at = refused.err.find("at most ");
  ASSERT_NE(at, std::string::npos) << refused.err;
  // 8 is the length of "at most ", and stoul stops at the first character that is not a digit.
  size_t fits = std::stoul(refused.err.substr(at + 8));
  // With 24 reported, the targets end in \ABC, which must build, and \ABCD, which must not. base
  // has to be longer than the reported number, because substr would otherwise cut both targets to
  // the same text.
  for (size_t length : {fits, fits + 1}) {
    std::string target = base.substr(0, length);
    RunResult result =
        Mkpackage(Arguments(dir, {"--base-path", "C:\\APP", "--default-dir", target}));
    EXPECT_EQ(result.status, length == fits ? 0 : 1) << target << "\n" << result.err;
  }
}

// Spreads empty files a thousand to a directory, from D0/F0 to D8/F8189, so the names stay short
// enough for DOS and do not cause a refusal themselves.
TEST(Refuses, MoreFilesThanSizeTableHolds) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  fs::create_directories(dir / "out");
  // 8,190 files and two empty directories make 8,192 entries with their markers.
  for (int i = 0; i < 8190; ++i)
    WriteFile(dir / "product" / ("D" + std::to_string(i / 1000)) / ("F" + std::to_string(i)), "");
  fs::create_directories(dir / "product" / "E1");
  RunResult result = Mkpackage(Arguments(dir, {}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("8192 files (with 2 empty-directory markers): at most 8,191"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// Sparse files stand in for segments larger than the installer's 10,000-byte blocks reach.
TEST(Refuses, SegmentsAboveTheCopyLimit) {
  // Both options feed a file into the package and share one limit. 327,680,000 bytes are 32,768
  // blocks of 10,000; one byte less makes 32,767 full blocks and a rest of 9,999, the largest size
  // allowed.
  for (const char* option : {"--archiver", "--readme"}) {
    TempDir dir;
    WriteFile(dir / "stub", FakeStub());
    WriteFile(dir / "lzh", FakeArchiver());
    Plain(dir / "product");
    fs::create_directories(dir / "out");
    // resize_file needs an existing file, so an empty one is written first and then extended.
    WriteFile(dir / "huge", "");
    fs::resize_file(dir / "huge", 327680000);
    // Replaces the default stub archiver in one round and adds a read-me in the other, leaving the
    // remaining options valid.
    RunResult result = Mkpackage(Arguments(dir, {option, (dir / "huge").string()}));
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_NE(result.err.find("327680000 bytes, more than the 327,679,999"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
  }
}

// The link targets lie outside the product, so the linked content can get into the package only
// through the links.
TEST(Refuses, SymbolicLinksUnlessFollowed) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Plain(dir / "product");
  WriteFile(dir / "elsewhere" / "LINKED.TXT", "linked content");
  fs::create_symlink(dir / "elsewhere" / "LINKED.TXT", dir / "product" / "LINK.TXT");
  fs::create_directory_symlink(dir / "elsewhere", dir / "product" / "LINKDIR");
  // One run has to name both the file link and the directory link, so the builder may not stop at
  // the first one it meets.
  RunResult refused = Mkpackage(Arguments(dir, {}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("LINK.TXT: a symbolic link"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("LINKDIR: a symbolic link"), std::string::npos) << refused.err;
  std::vector<std::string> args = Arguments(dir, {});
  args.push_back("--follow-links");
  RunResult followed = Mkpackage(args);
  ASSERT_EQ(followed.status, 0) << followed.err;
  Inspected view = ParseInspect(Mkpackage({"inspect", (dir / "out" / "SETUP.EXE").string()}).out);
  // Followed entries are stored under the link's name: LINK.TXT, not the LINKED.TXT it points to,
  // and LINKDIR in place of elsewhere.
  EXPECT_EQ(view.entries.count("APP/LINK.TXT"), 1u);
  EXPECT_EQ(view.entries.count("APP/LINKDIR/LINKED.TXT"), 1u);
}

TEST(Refuses, LinkLoops) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Plain(dir / "product");
  // Makes DOCS/AGAIN point back to DOCS, so following it would lead to DOCS/AGAIN/AGAIN and on
  // without end. The test passes --follow-links because without it the link would be refused
  // merely for being one.
  fs::create_directory_symlink(dir / "product" / "DOCS", dir / "product" / "DOCS" / "AGAIN");
  std::vector<std::string> args = Arguments(dir, {});
  args.push_back("--follow-links");
  RunResult result = Mkpackage(args);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("AGAIN: a link to a directory that contains it"), std::string::npos)
      << result.err;
}

TEST(Refuses, StubsThatAreNotTheInstaller) {
  struct Case {
    std::string stub, expected;
  };
  // Two whole stubs in a row hold the mark twice, which leaves it unclear which record should be
  // patched.
  std::string twice = FakeStub() + FakeStub();
  std::string packaged = FakeStub();
  // Overwrites the length at +20, after 8 bytes of mark and 12 of name, so it no longer holds the
  // -1 of an unpatched stub. The explicit count of 4 is needed because the text contains zero
  // bytes, at which a plain C string would end.
  packaged.replace(packaged.find("ZPKSTUB1") + 20, 4, std::string("\x10\x00\x00\x00", 4));
  for (const auto& [stub, expected] : std::vector<Case>{{"MZ no record here", "no patch record"},
                                                        {twice, "more than one ZPKSTUB1"},
                                                        {packaged, "already a package"}}) {
    TempDir dir;
    WriteFile(dir / "stub", stub);
    WriteFile(dir / "lzh", FakeArchiver());
    Plain(dir / "product");
    fs::create_directories(dir / "out");
    RunResult result = Mkpackage(Arguments(dir, {}));
    EXPECT_EQ(result.status, 1);
    // The message has to give the stub's path as well as the reason, so the user can tell which
    // file was rejected.
    EXPECT_NE(result.err.find("stub " + (dir / "stub").string() + ": " + expected),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
  }
}

// A package written into its own source tree would be picked up as a product file by the next
// build.
TEST(Refuses, PackageInsideTheProduct) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Plain(dir / "product");
  RunResult result = Mkpackage(Arguments(dir, {"-o", (dir / "product" / "SETUP.EXE").string()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("must not lie inside PRODUCT_DIR"), std::string::npos) << result.err;
  // Checks for the one file, since the product directory is not empty to begin with.
  EXPECT_FALSE(fs::exists(dir / "product" / "SETUP.EXE"));
}

}  // namespace
}  // namespace mkpackage_test
