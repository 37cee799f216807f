// The target forms, each reported as it should be, then a second attempt on a good target
// that installs completely.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::MakeDirs;
using testing_pkg::ReadFile;
using testing_pkg::WriteFile;

// After any report: a good target, y to create it, any key on the last window.
constexpr char kSecondAttempt[] = "<Wait:100>C:\\ZAM<Enter>y<Wait:5><Enter>";

struct TargetCase {
  const char* keys;    // the first attempt
  const char* report;  // what it shows
};

class Targets : public testing::Test {
 protected:
  void SetUp() override { SmallProduct(product_.path); }
  // Drive C holds the package and a file of the user's.
  Outcome Install(const TempDir& c, const std::string& keys) {
    EXPECT_EQ(BuildPackage(product_.path, c / "ZAMTROVE.EXE").status, 0);
    WriteFile(c / "FILE.TXT", "a file");
    EXPECT_EQ(symlink("/proc", (c / "PROC").c_str()), 0);
    return RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, keys, c.path);
  }
  TempDir product_;
};

TEST_F(Targets, EachFormIsReportedAndASecondAttemptInstalls) {
  const TargetCase cases[] = {
      {"C:<Enter>", "Drive:\\Directory is required!"},
      {"CD\\GAMES<Enter>", "Drive:\\Directory is required!"},
      {"C:GAMES<Enter>", "Drive:\\Directory is required!"},
      {"1:\\APP<Enter>n", "Directory does not exist - Create? (y/n)"},
      {"Q:\\APP<Enter>", "Invalid Drive"},
      {"C:\\FILE.TXT\\SUB<Enter>y", "- Invalid Path -"},
      {"C:\\BAD|NAME\\X<Enter>", "Drive:\\Directory is required!"},
      // A directory that cannot be created: below a link into /proc.
      {"C:\\PROC\\APP<Enter>y", "- Invalid Path -"},
  };
  for (const TargetCase& t : cases) {
    TempDir c;
    const Outcome run = Install(c, std::string(t.keys) + kSecondAttempt);
    EXPECT_EQ(run.status, 0) << t.keys << run.errors;
    EXPECT_TRUE(run.Showed(t.report)) << t.keys;
    EXPECT_TRUE(SameTree(product_.path, c / "ZAM", {})) << t.keys;
    EXPECT_EQ(ReadFile(c / "FILE.TXT"), "a file");
  }
}

TEST_F(Targets, TheRootOfTheDriveHoldsTheProductBesideThePackage) {
  TempDir c;
  const Outcome run = Install(c, "C:\\<Enter><Wait:5><Enter>");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(SameTree(product_.path, c.path, {"FILE.TXT", "PROC", "ZAMTROVE.EXE"}));
}

TEST_F(Targets, DriveOnlyModeReportsAMissingLetterThenInstallsOnC) {
  TempDir c;
  ASSERT_EQ(BuildPackage(product_.path, c / "ZAMTROVE.EXE", {"--default-dir", "NO CHOICE"}).status,
            0);
  const Outcome run =
      RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "q<Wait:100><Enter>y<Wait:5><Enter>", c.path);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("-  No Q: Drive  -"));
  EXPECT_TRUE(SameTree(product_.path, c / "ZAM"));
}

}  // namespace
}  // namespace e2e
