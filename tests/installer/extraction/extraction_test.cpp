// Payload extraction: the segments written into the target, the progress frames, the listing.
#include <gtest/gtest.h>

#include "installer/state.h"
#include "installer/steps.h"
#include "screen/text.h"
#include "tests/installer/support/screens.h"

namespace testing_pkg {
namespace {

class Extraction : public InstallerRun {
 protected:
  void SetUp() override {
    InstallerRun::SetUp();
    MakeDirs(drive_ / "ZAM");
  }
  std::string Bytes(size_t count, char seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
  }
};

TEST_F(Extraction, SegmentsAreWrittenExactlyAndTheListingRunsInTheTarget) {
  // An archive of 25,000 bytes and an archiver of 34,283: frames "=", triple bar, then "=",
  // "-", "=", so the heading ends with "=" in both places.
  package_.archive = Bytes(25000, 'a');
  UseFakeArchiver({"ZAM/A.TXT", "ZAM/../EVIL"});  // the unsafe name holds the screen still
  package_.archiver += "#" + Bytes(34283 - package_.archiver.size() - 1, 'b');
  package_.readme = Bytes(20000, 'r');  // a whole number of blocks
  TypeLine("C:\\ZAM");
  headless::PushKey(headless::kEsc, 100);
  const headless::RunResult run = Run();
  EXPECT_EQ(ReadFile(scratch_ / "log.pack"), package_.archive);
  EXPECT_EQ(ReadFile(scratch_ / "log.lha"), package_.archiver);
  EXPECT_EQ(ReadFile(drive_ / "ZAM/READTHIS.INS"), *package_.readme);
  ASSERT_FALSE(run.events.commands.empty());
  EXPECT_EQ(run.events.commands.front(), "~LHA l /x1 ~PACK1.LZH > ~files.lst");
  ASSERT_FALSE(ArchiverLog().empty());
  EXPECT_EQ(ArchiverLog().front(), drive_.path + "/ZAM|l /x1 ~PACK1.LZH");
  const headless::Snapshot* unpacking = Find(run, "Unpacking:");
  ASSERT_NE(unpacking, nullptr);
  EXPECT_TRUE(Shows(*unpacking, 18, 29, " = Installing Files = ", kColour.field));
}

TEST_F(Extraction, FramesFollowTheFullBlocksOnly) {
  // 9,999 bytes draw no frame; 10,000 draw one; the phase goes on across the segments.
  struct Case {
    size_t archive, archiver;
    const char* heading;
  } cases[] = {{9999, 9999, " - Installing Files - "},
               {10000, 9999, " = Installing Files = "},
               {20000, 9999, " \xF0 Installing Files \xF0 "},
               {30000, 10000, " - Installing Files - "}};
  for (const Case& c : cases) {
    SetUp();
    package_.archive = Bytes(c.archive, 'a');
    UseFakeArchiver({"ZAM/../EVIL"});
    package_.archiver += "#" + Bytes(c.archiver - package_.archiver.size() - 1, 'b');
    TypeLine("C:\\ZAM");
    headless::PushKey(headless::kEnter, 100);
    const headless::RunResult run = Run();
    const headless::Snapshot* unpacking = Find(run, "Unpacking:");
    ASSERT_NE(unpacking, nullptr) << c.archive;
    EXPECT_TRUE(Shows(*unpacking, 18, 29, c.heading, kColour.field)) << c.archive;
  }
}

TEST_F(Extraction, TheReadMeIsWrittenOnlyWhenThePackageCarriesOne) {
  struct Case {
    std::optional<std::string> readme;
    bool written;
  } cases[] = {{std::nullopt, false}, {std::string(), true}, {std::string("new"), true}};
  for (const Case& c : cases) {
    SetUp();
    UseFakeArchiver({"ZAM/A.TXT"});
    package_.readme = c.readme;
    // An old read-me, longer than the new one: it must end up holding exactly the new text.
    WriteFile(drive_ / "ZAM/READTHIS.INS", "an old read-me, longer");
    TypeLine("C:\\ZAM");
    headless::PushKey(headless::kEsc, 1);  // leaves the viewer when there is one
    headless::PushKey(headless::kEnter, 1);
    const headless::RunResult run = Run();
    EXPECT_EQ(run.status, kExitInstalled);
    EXPECT_EQ(Find(run, "F10=Print") != nullptr, c.written);
    EXPECT_EQ(ReadFile(drive_ / "ZAM/READTHIS.INS"),
              c.written ? *c.readme : "an old read-me, longer");
  }
}

TEST_F(Extraction, ADriveRootTargetWritesInTheRoot) {
  TempDir d;
  headless::SetDrives("C=" + drive_.path + ";D=" + d.path);
  MakeDirs(d / "ELSEWHERE");
  UseFakeArchiver({"ZAM/A.TXT", "ZAM/SUB/B.TXT"});
  TypeLine("D:\\");
  headless::PushKey(headless::kEnter, 1);
  PlacePackage(drive_.path, package_);
  place_ = false;
  const headless::RunResult run = headless::RunIsolated([] {
    platform::ChangeDirectory("D:\\ELSEWHERE");  // another current directory on D
    ::RunInstaller();
  });
  EXPECT_EQ(run.status, kExitInstalled);
  const std::vector<std::string> log = ArchiverLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], d.path + "|l /x1 ~PACK1.LZH");
  EXPECT_EQ(log[1], d.path + "|e /p1m1c1a1n2 D:\\~PACK1.LZH ZAM\\A.TXT");
  EXPECT_EQ(log[2], d.path + "/SUB|e /p1m1c1a1n2 D:\\~PACK1.LZH ZAM\\SUB\\B.TXT");
  EXPECT_EQ(Tree(d.path), (std::vector<std::string>{"A.TXT", "ELSEWHERE/", "SUB/", "SUB/B.TXT"}));
}

}  // namespace
}  // namespace testing_pkg
