// Faults on real packages: read-only and full disks, damaged packages, an altered credit, Esc
// at every prompt.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::ReadFile;
using testing_pkg::Tree;
using testing_pkg::WriteFile;

// A small tmpfs mounted for the test (skipped where mounting is not allowed).
class Mounted {
 public:
  Mounted(const std::string& options) {
    mounted_ = mount("tmpfs", dir_.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Mounted() {
    if (mounted_) umount2(dir_.path.c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  const std::string& path() const { return dir_.path; }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

class Faults : public testing::Test {
 protected:
  void SetUp() override {
    SmallProduct(product_.path);
    ASSERT_EQ(BuildPackage(product_.path, c_ / "ZAMTROVE.EXE").status, 0);
  }
  TempDir product_, c_;
};

TEST_F(Faults, AReadOnlyTargetIsReportedAndAGoodOneThenInstalls) {
  Mounted d("ro,size=1m");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                                 "D:\\<Enter><Wait:100>C:\\ZAM<Enter>y<Wait:5><Enter>", c_.path);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("-  Wrong Disk  -")) << "a write-protected disk";
  EXPECT_TRUE(SameTree(product_.path, c_ / "ZAM"));
  EXPECT_TRUE(Tree(d.path()).empty());
}

TEST_F(Faults, ADiskThatFillsWhileCopyingIsReportedAndAGoodOneThenInstalls) {
  Mounted d("size=16k");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The drive claims plenty of space, so the check passes and the copy runs out of room.
  const Outcome run =
      RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                 "D:\\<Enter><Wait:100>C:\\ZAM<Enter>y<Wait:5><Enter>", c_.path, "D=2000000000");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("-  Disk  Full  -"));
  EXPECT_TRUE(SameTree(product_.path, c_ / "ZAM"));
}

TEST_F(Faults, AFullDiskFailsTheSpaceCheckAndEndsWithNothingWritten) {
  Mounted d("size=16k");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                                 "D:\\<Enter><Wait:5><Enter><Wait:5><Enter>", c_.path);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_TRUE(run.Showed("Insufficient Disk Space"));
  EXPECT_TRUE(run.Showed(" - Disk space required ="));
  EXPECT_TRUE(Tree(d.path()).empty());
}

void SetLe32(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST_F(Faults, ADamagedPackageIsReportedAndNothingIsWritten) {
  const std::string good = ReadFile(c_ / "ZAMTROVE.EXE");
  const size_t stub = ReadFile(ZP_STUB_HEADLESS).size();
  std::string longer = good;
  SetLe32(longer, stub, static_cast<int32_t>(good.size()));  // ConfigLength past the end
  std::string shorter = good;
  SetLe32(shorter, stub, 100);  // shorter than the record's fixed fields
  const std::string damaged[] = {good.substr(0, stub + 2),
                                 good.substr(0, stub + 300),
                                 good.substr(0, good.size() / 2),
                                 good.substr(0, good.size() - 1),
                                 good + "X",
                                 longer,
                                 shorter};
  for (const std::string& bytes : damaged) {
    TempDir c;
    WriteFile(c / "ZAMTROVE.EXE", bytes);
    chmod((c / "ZAMTROVE.EXE").c_str(), 0755);
    const Outcome run = RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>", c.path);
    EXPECT_EQ(run.status, 1) << bytes.size() << run.errors;
    EXPECT_TRUE(run.Showed("The package file is damaged !")) << bytes.size();
    EXPECT_FALSE(run.Showed("INSTALLATION PROGRAM")) << bytes.size();
    EXPECT_EQ(Tree(c.path), std::vector<std::string>{"ZAMTROVE.EXE"});
  }
}

TEST_F(Faults, AnAlteredCreditLineStopsTheInstaller) {
  std::string bytes = ReadFile(c_ / "ZAMTROVE.EXE");
  const size_t at = bytes.find("Installed with ZPack");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 20, "Installed with Other");
  WriteFile(c_ / "ZAMTROVE.EXE", bytes);
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path, "<Enter>", c_.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.Showed("INSTALLATION PROGRAM"));
  EXPECT_EQ(Tree(c_.path), std::vector<std::string>{"ZAMTROVE.EXE"});
}

TEST_F(Faults, EscAtEveryPromptEndsWithTheScreenRestored) {
  TempDir c;
  ASSERT_EQ(BuildPackage(product_.path, c / "ZAMTROVE.EXE", {"--default-dir", "NO CHOICE"}).status,
            0);
  struct Case {
    const TempDir* drive;
    const char* keys;
    int status;
  } cases[] = {{&c_, "<Esc>", 2},
               {&c_, "Q:\\X<Enter><Wait:100><Esc>", 2},
               {&c_, "C:\\NEW<Enter><Esc>n<Esc>", 2},  // Esc does not answer the question
               {&c, "<Esc>", 2},
               {&c, "q<Wait:100><Esc>", 2}};
  for (const Case& k : cases) {
    const Outcome run =
        RunPackage(k.drive->path + "/ZAMTROVE.EXE", "C=" + k.drive->path, k.keys, k.drive->path);
    EXPECT_EQ(run.status, k.status) << k.keys << run.errors;
    const std::string final = run.screens.substr(run.screens.find("== final\n") + 9, 25 * 81);
    EXPECT_EQ(final.find_first_not_of(" \n"), std::string::npos) << k.keys << ": screen cleared";
    EXPECT_EQ(Tree(k.drive->path), std::vector<std::string>{"ZAMTROVE.EXE"});
  }
}

}  // namespace
}  // namespace e2e
