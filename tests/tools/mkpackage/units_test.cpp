// The builder's pure parts: code page 437, DOS names, the record's bytes, the options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "helpers.h"
#include "installer/package_layout.h"
#include "screen/scramble.h"
#include "tools/mkpackage/dos_name.h"
#include "tools/mkpackage/options.h"
#include "tools/mkpackage/product.h"
#include "tools/mkpackage/record.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

// Starts at 32, so the control characters are left out; the 224 bytes from there on must each map
// to a character and back to the same byte.
TEST(CodePage437, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int byte = 32; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string utf8 = Utf8FromCp437(all);
  EXPECT_EQ(Cp437FromUtf8(utf8), all);
  EXPECT_EQ(Utf8FromCp437("\x82\xE1\xB0"), "\xC3\xA9\xC3\x9F\xE2\x96\x91");  // é ß ░
}

// Malformed UTF-8 gives nullopt just like a valid character without a place in the code page. The
// caller gets no partly converted text.
TEST(CodePage437, RefusesWhatItCannotHold) {
  for (const char* text : {"\xE2\x82\xAC",   // the euro sign, not in the code page
                           "\xC0\xAF",       // an overlong "/"
                           "\x82",           // a lone continuation byte
                           "\xED\xA0\x80"})  // a surrogate
    EXPECT_EQ(Cp437FromUtf8(text), std::nullopt) << text;
}

TEST(ReadMeText, GivesTheViewerCrLfLinesWithoutTabsInCodePage437) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"one\ntwo\n", "one\r\ntwo\r\n"},         {"dos\r\nlines\r\n", "dos\r\nlines\r\n"},
      {"ab\tc\n\td", "ab      c\r\n        d"}, {"caf\xC3\xA9 \xE2\x82\xAC", "caf\x82 ?"},
      {"caf\x82 in 437", "caf\x82 in 437"},  // not UTF-8: kept as it is
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ReadMeText(in), out) << in;
}

TEST(DosNames, Table) {
  struct Case {
    const char* name;
    bool longNames;
    const char* problem;  // a part of the reason, "" for a good name
  } cases[] = {
      {"README.TXT", false, ""},
      {"A", false, ""},
      {"ABCDEFGH.ABC", false, ""},
      {"~EMPTY.DIR", false, ""},
      {"$!#%&'(.)-@", false, ""},
      {"{}~_`.^", false, ""},
      {"ABCDEFGHI", false, "more than 8"},
      {"A.ABCD", false, "more than 3"},
      {"A.B.C", false, "more than one dot"},
      {"A.B.C", true, ""},
      {"LONGFILENAME.TEXT", true, ""},
      {"A B", true, "space"},
      {".PROFILE", false, "starts with a dot"},
      {"FILE.", false, "ends in a dot"},
      {"", false, "empty"},
      {"A\tB", false, "control character"},
      {"A\"B", false, "character \""},
      {"A;B", false, "character ;"},
      {"A|B", false, "character |"},
      {"A\\B", false, "character \\"},
      {"CON", false, "device name CON"},
      {"NUL.TXT", false, "device name NUL"},
      {"COM9", false, "device name COM9"},
      {"LPT1.DOC", true, "device name LPT1"},
      {"CLOCK$", false, "device name CLOCK$"},
      {"COM0", false, ""},
      {"CONFIG.SYS", false, ""},
  };
  for (const auto& [name, longNames, problem] : cases) {
    std::string found = DosNameProblem(name, longNames);
    // An empty problem demands an empty answer, so a good name fails on any complaint. For bad
    // names a part of the reason is enough, which leaves the wording free.
    if (*problem == '\0')
      EXPECT_EQ(found, "") << name;
    else
      EXPECT_NE(found.find(problem), std::string::npos) << name << ": " << found;
  }
}

TEST(DosPaths, Table) {
  struct Case {
    const char* path;
    const char* problem;
  } cases[] = {
      {"C:\\", ""},
      {"C:\\APPS", ""},
      {"z:\\a\\b", ""},
      {"C:", "drive letter"},
      {"C:APPS", "drive letter"},
      {"1:\\APPS", "drive letter"},
      {"\\APPS", "drive letter"},
      {"C:\\APPS\\", "end in a backslash"},
      {"C:\\A\\\\B", "is empty"},
      {"C:\\MY APPS", "space"},
      {"C:\\TOOLONGNAME", "more than 8"},
  };
  for (const auto& [path, problem] : cases) {
    std::string found = DosPathProblem(path, false);
    if (*problem == '\0')
      EXPECT_EQ(found, "") << path;
    else
      EXPECT_NE(found.find(problem), std::string::npos) << path << ": " << found;
  }
}

// Fills the fields to their limits or with awkward values: 40 characters of product name, 25 of
// default directory, 8 of start command, negative numbers, a double blank, the largest 32-bit
// signed size. spareWord2 is left alone because encoding puts the check there.
Record FullRecord() {
  Record record;
  record.productName = std::string(39, 'P') + "!";  // past the 30-byte key: bytes 30-39 too
  record.defaultDir = "C:\\ABCDEFGH\\ABCDEFGH\\ABCD";
  record.startCommand = "ABCDEFGH";
  record.screenTitle = "Title with  inner blanks";
  record.basePath = "D:\\BASE";
  record.startHint = std::string("  hint") + std::string(24, ' ');
  record.colourMode = -3;
  record.spareLong = 0x12345678;
  record.spareWord1 = -2;
  record.colours = {0, 1, 2, 3, 4, 5, 6, 7, 255};
  record.dirList = {"D:\\BASE", "D:\\BASE\\SUB"};
  record.sizes = {0, 1, 2147483647};
  return record;
}

TEST(Record, RoundTripsEveryFieldAtFullWidth) {
  Record record = FullRecord();
  std::string bytes = EncodeRecord(record);
  // 198 fixed bytes, then the two directory lines with their CR LF (7 + 2 and 11 + 2), then three
  // sizes of 4 bytes: 232 in all.
  EXPECT_EQ(bytes.size(), 198u + 9 + 13 + 12);
  Record back;
  std::vector<std::string> problems;
  ASSERT_TRUE(DecodeRecord(bytes, back, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.productName, record.productName);
  EXPECT_EQ(back.defaultDir, record.defaultDir);
  EXPECT_EQ(back.startCommand, record.startCommand);
  EXPECT_EQ(back.screenTitle, record.screenTitle);
  EXPECT_EQ(back.basePath, record.basePath);
  EXPECT_EQ(back.startHint, record.startHint);
  EXPECT_EQ(back.colourMode, record.colourMode);
  EXPECT_EQ(back.spareLong, record.spareLong);
  EXPECT_EQ(back.spareWord1, record.spareWord1);
  EXPECT_EQ(back.colours, record.colours);
  EXPECT_EQ(back.dirList, record.dirList);
  EXPECT_EQ(back.sizes, record.sizes);
  // The decoded word is compared with a check computed afresh from the finished bytes, not with
  // the input record.
  EXPECT_EQ(static_cast<uint16_t>(back.spareWord2), RecordCheck(bytes));
}

// What the installer reads: scrambled padded texts, the hint in plain, CR LF lines.
TEST(Record, LaysOutTheBytesTheInstallerReads) {
  std::string bytes = EncodeRecord(FullRecord());
  std::string title = bytes.substr(layout::kScreenTitle, layout::kScreenTitleWidth);
  // Run over the stored bytes, ScrambleText gives back the plain title, padded from 24 to the
  // field's 40 characters.
  ScrambleText(title, ScrambleKey());
  EXPECT_EQ(title, "Title with  inner blanks" + std::string(16, ' '));
  EXPECT_NE(bytes.substr(layout::kScreenTitle, 5), "Title");
  EXPECT_EQ(bytes.substr(layout::kStartHint, 30), FullRecord().startHint);
  // The count is stored low byte first. The explicit length is needed because the literal contains
  // a NUL.
  EXPECT_EQ(bytes.substr(layout::kDirCount, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(bytes.substr(layout::kDirList, 22), "D:\\BASE\r\nD:\\BASE\\SUB\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "\xFF\xFF\xFF\x7F");
}

// Three cuts at different depths. 100 bytes end within the fixed part; 205 leave 7 bytes of list,
// D:\BASE without its CR LF; one byte less than the whole leaves 11 bytes of sizes. The last still
// decodes and returns true, so callers must look at problems as well. The list is shared by the
// calls, hence back().
TEST(Record, DecodingNamesWhatTheInstallerWouldTripOver) {
  std::string bytes = EncodeRecord(FullRecord());
  std::vector<std::string> problems;
  Record back;
  EXPECT_FALSE(DecodeRecord(bytes.substr(0, 100), back, problems));
  EXPECT_NE(problems.back().find("fewer than the 198"), std::string::npos);
  EXPECT_FALSE(DecodeRecord(bytes.substr(0, 205), back, problems));
  EXPECT_NE(problems.back().find("DirList line 1 of 2 does not end inside"), std::string::npos);
  EXPECT_TRUE(DecodeRecord(bytes.substr(0, bytes.size() - 1), back, problems));
  EXPECT_NE(problems.back().find("not a multiple of 4"), std::string::npos);
}

TEST(Options, CommandLineOverManifest) {
  mkpackage_test::TempDir dir;
  mkpackage_test::WriteFile(dir / "conf" / "app.ini",
                            "# product settings\n"
                            "[package]\n"
                            "product = From the manifest\n"
                            "title = \"  Padded title  \"\n"
                            "readme = docs/README.TXT\n"
                            "product-dir = ../product\n"
                            "long-names = yes\n"
                            "start = SETUP\n");
  Options manifest;
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadManifest((dir / "conf" / "app.ini").string(), manifest, errors));
  // Uses both ways of giving a value, joined by an equals sign and as the next argument.
  ParsedCommandLine commandLine =
      ParseCommandLine({"--product=From the command line", "--no-start", "-o", "OUT.EXE"});
  ASSERT_TRUE(commandLine.errors.empty());
  Options options = MergeOptions(manifest, commandLine.options);
  EXPECT_EQ(options["product"], "From the command line");
  // Quotes protect the outer blanks of a manifest value.
  EXPECT_EQ(options["title"], "  Padded title  ");
  EXPECT_EQ(options["readme"], (dir / "conf" / "docs" / "README.TXT").string());
  // The relative path is joined to the manifest's directory and its ".." folded away, so conf does
  // not appear in the result.
  EXPECT_EQ(options["product-dir"], (dir / "product").string());
  EXPECT_EQ(options["long-names"], "1");
  // --no-start is stored as a value of start, which is how it can override the manifest's SETUP.
  EXPECT_EQ(options["start"], "NO START");
  EXPECT_EQ(options["output"], "OUT.EXE");
}

TEST(Options, ProblemsAreNamed) {
  mkpackage_test::TempDir dir;
  mkpackage_test::WriteFile(dir / "bad.ini",
                            "product = ok\nno equals sign\ncolor = 1\nquiet = maybe\n");
  Options manifest;
  std::vector<std::string> errors;
  EXPECT_FALSE(LoadManifest((dir / "bad.ini").string(), manifest, errors));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("line 2: expected key = value"), std::string::npos);
  EXPECT_NE(errors[1].find("line 3: unknown key color"), std::string::npos);
  EXPECT_NE(errors[2].find("line 4: quiet must be yes or no"), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--start", "GO", "--no-start"}, "exclude each other"},
      {{"--colour", "1"}, "unknown option --colour"},
      {{"--product"}, "--product needs a value"},
      {{"--quiet=1"}, "takes no value"},
      {{"A", "B"}, "more than one product directory"},
  };
  for (const auto& [args, error] : cases) {
    ParsedCommandLine parsed = ParseCommandLine(args);
    // Fatal, since the next line reads errors[0].
    ASSERT_FALSE(parsed.errors.empty()) << error;
    EXPECT_NE(parsed.errors[0].find(error), std::string::npos) << parsed.errors[0];
  }
}

TEST(DosDateTime, LocalTimeClampedToTheDosRange) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  std::string old = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The upper half is the date, (2010 - 1980) << 9 | 1 << 5 | 1 = 0x3C21. The lower half is the
  // time, with seconds in steps of two: 01:01:02 gives 1 << 11 | 1 << 5 | 1 = 0x0821.
  EXPECT_EQ(DosDateTime(1262304000), 0x3C210000u);             // 2010-01-01 00:00:00
  EXPECT_EQ(DosDateTime(1262304000 + 3661 + 1), 0x3C210821u);  // 01:01:02
  EXPECT_EQ(DosDateTime(0), 0x00210000u);                      // 1970: the earliest DOS date
  // An unset TZ and an empty one mean different things, so the variable is removed again if it was
  // not there before.
  if (saved)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace mkpackage
