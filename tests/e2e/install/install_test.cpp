// Real packages installed end to end by the headless stub.
#include <gtest/gtest.h>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::Exists;
using testing_pkg::MakeDirs;
using testing_pkg::ReadFile;
using testing_pkg::Tree;
using testing_pkg::WriteFile;

// Installs intact packages and compares the result with the product they were built from. Each
// test builds a product in one temporary directory, packs it into another that serves as a drive
// or start directory, and runs it with scripted keys. SameTree then compares names and bytes, with
// files that do not come from the product passed as extras. The last test covers starts that must
// be refused, where the directories have to stay as they were.
TEST(Install, ALargeNestedTreeInstallsByteIdenticalWithItsReadMe) {
  TempDir product, c, scratch;
  LargeProduct(product.path);
  const std::string readme = "Zam Trove\r\nThe read-me of the product.\r\n";
  WriteFile(scratch / "README", readme);
  const Result built =
      BuildPackage(product.path, c / "ZAMTROVE.EXE", {"--readme", scratch / "README"});
  ASSERT_EQ(built.status, 0) << built.output;
  // Kept to show at the end that the run left its own package file unchanged.
  const std::string package = ReadFile(c / "ZAMTROVE.EXE");
  // Return on the proposal, y to create it, Esc leaves the read-me, any key the last window.
  const Outcome run =
      RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>y<Wait:5><Esc><Wait:5><Enter>", c.path);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("ZAM TROVE IS NOW INSTALLED"));
  EXPECT_TRUE(SameTree(product.path, c / "ZAM", {"READTHIS.INS"}));
  EXPECT_EQ(ReadFile(c / "ZAM/READTHIS.INS"), readme);
  // The three additional entries are ZAM/, ZAM/READTHIS.INS and ZAMTROVE.EXE.
  EXPECT_EQ(Tree(c.path).size(), Tree(product.path).size() + 3)
      << "beside the product only ZAM/, its read-me and the package";
  EXPECT_EQ(ReadFile(c / "ZAMTROVE.EXE"), package);
}

// The smallest trees the builder accepts install as they were built: one file alone, and
// nothing but empty directories (their markers are removed again).
TEST(Install, TheSmallestTreesInstallAsBuilt) {
  struct Case {
    const char* name;
    void (*make)(const std::string& root);
  };
  const Case cases[] = {
      {"one file", [](const std::string& root) { WriteFile(root + "/ONLY.TXT", "alone\r\n"); }},
      {"empty directories only",
       [](const std::string& root) {
         MakeDirs(root + "/A/B/C");
         MakeDirs(root + "/EMPTY");
       }},
  };
  for (const Case& test : cases) {
    // Names the case in each failure message, since both cases share the same checks.
    SCOPED_TRACE(test.name);
    TempDir product, c;
    test.make(product.path);
    const Result built = BuildPackage(product.path, c / "ZAMTROVE.EXE");
    ASSERT_EQ(built.status, 0) << built.output;
    // Without a read-me there is no window to leave with Esc, so Enter on the last window follows
    // directly.
    const Outcome run =
        RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>y<Wait:5><Enter>", c.path);
    ASSERT_EQ(run.status, 0) << run.errors << run.screens;
    EXPECT_TRUE(SameTree(product.path, c / "ZAM"));
  }
}

TEST(Install, ARootBasePathInstallsIntoTheRootOfAnotherDrive) {
  TempDir product, c, d;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE", {"--base-path", "C:\\"}).status, 0);
  // The root already exists, so the script has no y for a create question. The package stays on C,
  // which lets D be compared without extras.
  const Outcome run = RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path + ";D=" + d.path,
                                 "D:\\<Enter><Wait:5><Enter>", c.path);
  ASSERT_EQ(run.status, 0) << run.errors << run.screens;
  EXPECT_TRUE(SameTree(product.path, d.path));
}

TEST(Install, StartedFromAnotherDirectoryOrUnderAnotherNameItLeavesNothing) {
  TempDir product, home, elsewhere;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, home / "ZAMTROVE.EXE").status, 0);
  // Through the search path: the current directory is another one.
  Outcome run = RunPackage(home / "ZAMTROVE.EXE", "C=" + elsewhere.path, "", elsewhere.path);
  // The key script is empty, so status 1 instead of 86 shows that the refusal came before any key
  // was needed.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.Showed("ZAMTROVE.EXE must be started from its own directory !"));
  EXPECT_TRUE(Tree(elsewhere.path).empty());
  // Renamed.
  ASSERT_EQ(rename((home / "ZAMTROVE.EXE").c_str(), (home / "SETUP.EXE").c_str()), 0);
  // Directory and drive are right this time, which leaves the file name as the only reason to
  // refuse.
  run = RunPackage(home / "SETUP.EXE", "C=" + home.path, "", home.path);
  EXPECT_EQ(run.status, 1);
  // The spaces before the exclamation mark belong to the message and must match exactly; they
  // bring it to 53 characters, as long as the one above.
  EXPECT_TRUE(run.Showed("ZAMTROVE.EXE must not be given another file name    !"));
  EXPECT_EQ(Tree(home.path), std::vector<std::string>{"SETUP.EXE"});
}

}  // namespace
}  // namespace e2e
