// What mkpackage says: the options --help calls required really are, each message names the
// option as the user gave it (on the command line or in a manifest), text that code page 437
// cannot hold is refused with where it stands unless replacement is asked for, and control
// characters reach the terminal only as visible text.
#include <gtest/gtest.h>

#include <functional>

#include "helpers.h"

namespace mkpackage_test {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "stub", FakeStub());
    WriteFile(dir_ / "lzh", FakeArchiver());
    WriteFile(dir_ / "product" / "APP.EXE", "program");
    fs::create_directories(dir_ / "out");
  }
  // The product, the programs and the output, then the options of the case.
  RunResult Build(std::vector<std::string> options) {
    std::vector<std::string> args = {
        (dir_ / "product").string(), "--stub", (dir_ / "stub").string(), "--archiver",
        (dir_ / "lzh").string(),     "-o",     Package().string()};
    args.insert(args.end(), options.begin(), options.end());
    return Mkpackage(args);
  }
  fs::path Package() const { return dir_ / "out" / "SETUP.EXE"; }
  // The read-me segment of the package built.
  std::string StoredReadMe() {
    Inspected view = ParseInspect(Mkpackage({"inspect", Package().string()}).out);
    auto [offset, length] = view.segments["read-me"];
    return ReadFile(Package()).substr(offset, length);
  }

  TempDir dir_;
};

TEST_F(Messages, HelpNamesTheRequiredOptionsAndEachIsRequired) {
  const RunResult help = Mkpackage({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "Required: PRODUCT_DIR, -o PACKAGE, --product, and --default-dir"))
      << help.out;
  EXPECT_TRUE(Has(help.out, "or --base-path")) << help.out;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* says;
  };
  const Case cases[] = {
      {"no --product", {"--default-dir", "C:\\APP"}, "mkpackage: --product is required\n"},
      {"neither directory",
       {"--product", "App"},
       "mkpackage: --base-path or --default-dir is required\n"},
      {"drive only without a base path",
       {"--product", "App", "--default-dir", "NO CHOICE"},
       "mkpackage: --default-dir is NO CHOICE: --base-path is required\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Build(c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.says);
    EXPECT_FALSE(fs::exists(Package()));
  }
  // Either directory alone is enough.
  for (const char* option : {"--default-dir", "--base-path"}) {
    const RunResult run = Build({"--product", "App", option, "C:\\APP"});
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    fs::remove(Package());
  }
}

TEST_F(Messages, AValueFromTheManifestIsNamedByItsKeyAndTheManifest) {
  const fs::path manifest = dir_ / "app.ini";
  WriteFile(manifest, "product = " + std::string(41, 'P') + "\ndefault-dir = C:\\APP\n");
  RunResult run = Build({"--manifest", manifest.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "mkpackage: product (manifest " + manifest.string() + "): \"" +
                               std::string(41, 'P') + "\" has 41 characters"))
      << run.err;
  // The command line wins, and then it is the option that is named.
  run = Build({"--manifest", manifest.string(), "--product", std::string(42, 'Q')});
  EXPECT_TRUE(Has(run.err, "mkpackage: --product: \"" + std::string(42, 'Q'))) << run.err;
}

TEST_F(Messages, CharactersCodePage437LacksAreRefusedWhereTheyStandOrReplacedWhenAsked) {
  // Line 3: a tab and "Caf", then the dash is the sixth character; é and ╔ are in the code page.
  WriteFile(dir_ / "README.TXT", "Caf\xC3\xA9 \xE2\x95\x94\n\nx\tCaf\xE2\x80\x94 \xE2\x82\xAC\n");
  const std::string readme = (dir_ / "README.TXT").string();
  RunResult run = Build({"--product", "App", "--default-dir", "C:\\APP", "--readme", readme});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mkpackage: read-me " + readme +
                         ", line 3, column 6: \"\xE2\x80\x94\" (U+2014) is not in code page 437 "
                         "(--replace-unmappable stores ? for it)\n");
  EXPECT_FALSE(fs::exists(Package()));

  // Asked for, the dash and the euro sign become "?", the rest is converted as always.
  run = Build({"--product", "Caf\xE2\x82\xAC", "--default-dir", "C:\\APP", "--readme", readme,
               "--replace-unmappable"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredReadMe(), "Caf\x82 \xC9\r\n\r\nx       Caf? ?\r\n");
  Inspected view = ParseInspect(Mkpackage({"inspect", Package().string()}).out);
  EXPECT_EQ(view.fields["ProductName"], "Caf?");

  // A read-me that is not UTF-8 is code page 437 already, and no character of it is refused.
  WriteFile(dir_ / "README.TXT", "Caf\x82\r\n");
  fs::remove(Package());
  run = Build({"--product", "App", "--default-dir", "C:\\APP", "--readme", readme});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StoredReadMe(), "Caf\x82\r\n");
}

TEST_F(Messages, ControlCharactersAreShownAsEscapes) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::function<void()> make;
    const char* says;
  };
  const fs::path odd = dir_ / "product" / "A\x1B[2JB";
  const Case cases[] = {
      {"a product file's name",
       {"--product", "App", "--default-dir", "C:\\APP"},
       [&] { WriteFile(odd, "x"); },
       "A\\x1B[2JB"},
      {"an option's value",
       {"--product", "Line\none", "--default-dir", "C:\\APP"},
       [] {},
       "--product: \"Line\\x0Aone\" holds a control character"},
      {"an unknown option",
       {"--pro\x07"
        "duct",
        "App"},
       [] {},
       "unknown option --pro\\x07duct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const RunResult run = Build(c.options);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    for (char ch : run.err) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte >= 0x20 || ch == '\n') << "byte " << int(byte) << " in " << run.err;
    }
    fs::remove(odd);
  }
}

}  // namespace
}  // namespace mkpackage_test
