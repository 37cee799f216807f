// The real stub started where the drive map holds no drive: it says so before it takes the
// screen, and leaves the drives alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::Tree;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(StartDirectory, OffTheDriveMapItSaysSoAndEndsWithStatus1) {
  TempDir product, home, c, d;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, home / "ZAMTROVE.EXE", {}, true).status, 0);
  const std::string here = std::filesystem::canonical(home.path).string();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool offMap;
  };
  const Case cases[] = {
      {"two drives elsewhere", {"DOS_DRIVES=C=" + c.path + ";D=" + d.path}, true},
      {"a drive inside the package's directory", {"DOS_DRIVES=C=" + home / "SUB"}, true},
      // On a drive the start goes on, to the terminal check (standard input is no terminal).
      {"the package's directory is drive D", {"DOS_DRIVES=C=" + c.path + ";D=" + home.path}, false},
      {"no drive map", {"DOS_DRIVES="}, false},
  };
  std::filesystem::create_directory(home / "SUB");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Result run = Execute({home / "ZAMTROVE.EXE"}, test.env, home.path);
    EXPECT_EQ(run.status, 1) << run.output;
    if (test.offMap) {
      EXPECT_TRUE(Has(run.output, "The directory " + here + " lies on no drive of DOS_DRIVES"))
          << run.output;
      EXPECT_TRUE(Has(run.output, "C=")) << "the map is named: " << run.output;
      EXPECT_FALSE(Has(run.output, "needs a terminal")) << run.output;
      EXPECT_FALSE(Has(run.output, "\x1b[")) << "nothing is drawn";
    } else {
      EXPECT_FALSE(Has(run.output, "lies on no drive")) << run.output;
      EXPECT_TRUE(Has(run.output, "needs a terminal")) << run.output;
    }
    // Nothing is created or left on any drive, and the package stays where it was.
    EXPECT_TRUE(Tree(c.path).empty());
    EXPECT_TRUE(Tree(d.path).empty());
    EXPECT_EQ(Tree(home.path), (std::vector<std::string>{"SUB/", "ZAMTROVE.EXE"}));
  }
}

}  // namespace
}  // namespace e2e
