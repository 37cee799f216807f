// Faults on real packages: read-only and full disks, damaged packages, an altered credit, Esc
// at every prompt.
#include <gtest/gtest.h>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::ReadFile;
using testing_pkg::Tree;
using testing_pkg::WriteFile;

// Checks how an installer behaves when something goes wrong. SetUp builds a package of the small
// product into c_, the directory that plays drive C, and each test then spoils the target disk,
// the package bytes or the key sequence before RunPackage runs it. The verdict rests on the exit
// status (0 installed, 1 refused or failed, 2 left with Esc), the texts found in the screens and
// the files left on the drives. As the package itself lies on drive C, an untouched drive lists
// just ZAMTROVE.EXE.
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
  // The first target is the faulty drive. The next key comes 100 ticks later, after the report,
  // and the rest names a target on C, answers y to create it and closes the last window.
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                                 "D:\\<Enter><Wait:100>C:\\ZAM<Enter>y<Wait:5><Enter>", c_.path);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("-  Wrong Disk  -")) << "a write-protected disk";
  EXPECT_TRUE(SameTree(product_.path, c_ / "ZAM"));
  EXPECT_TRUE(Tree(d.path()).empty());
}

TEST_F(Faults, ADiskThatFillsWhileCopyingIsReportedAndAGoodOneThenInstalls) {
  // The tmpfs enforces its 16 KiB whatever the stub reports as free, so writing fails although the
  // check has passed.
  Mounted d("size=16k");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The drive claims plenty of space, so the check passes and the copy runs out of room.
  const Outcome run =
      RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                 "D:\\<Enter><Wait:100>C:\\ZAM<Enter>y<Wait:5><Enter>", c_.path, "D=2000000000");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.Showed("-  Disk  Full  -"));
  EXPECT_TRUE(SameTree(product_.path, c_ / "ZAM"));
  EXPECT_TRUE(Tree(d.path()).empty()) << "the temporaries written so far are gone again";
}

TEST_F(Faults, AFullDiskFailsTheSpaceCheckAndEndsWithNothingWritten) {
  Mounted d("size=16k");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // No free bytes are passed, unlike in the test before, so here the space check itself ends the
  // run.
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path + ";D=" + d.path(),
                                 "D:\\<Enter><Wait:5><Enter><Wait:5><Enter>", c_.path);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_TRUE(run.Showed("Insufficient Disk Space"));
  EXPECT_TRUE(run.Showed(" - Disk space required ="));
  EXPECT_TRUE(Tree(d.path()).empty());
}

// Overwrites four bytes in place, low byte first, so the string keeps its length: 100 becomes 64
// 00 00 00 in hex. The caller must make sure that at + 4 does not pass the end. The unsigned cast
// keeps the shifts well defined for negative values.
void SetLe32(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST_F(Faults, ADamagedPackageIsReportedAndNothingIsWritten) {
  const std::string good = ReadFile(c_ / "ZAMTROVE.EXE");
  // The package begins with the stub, so the stub's size is the offset of the first length field,
  // ConfigLength.
  const size_t stub = ReadFile(ZP_STUB_HEADLESS).size();
  std::string longer = good;
  SetLe32(longer, stub, static_cast<int32_t>(good.size()));  // ConfigLength past the end
  std::string shorter = good;
  SetLe32(shorter, stub, 100);  // shorter than the record's fixed fields
  // The first cut falls inside the four length bytes, the next three remove ever less of the end,
  // and the sixth and seventh entries keep the size but lie about the record's length.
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
    // The copy is a new file, so it is given the right to execute here.
    chmod((c / "ZAMTROVE.EXE").c_str(), 0755);
    const Outcome run = RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>", c.path);
    // A run that missed the damage and waited for more keys would end with 86, the stub's status
    // for a script that ran out, and not with 1.
    EXPECT_EQ(run.status, 1) << bytes.size() << run.errors;
    EXPECT_TRUE(run.Showed("The package file is damaged !")) << bytes.size();
    EXPECT_FALSE(run.Showed("INSTALLATION PROGRAM")) << bytes.size();
    EXPECT_EQ(Tree(c.path), std::vector<std::string>{"ZAMTROVE.EXE"});
  }
}

// Reverses SetLe32, starting from the highest byte. Without the uint8_t cast a byte of 0x80 or
// more could be sign-extended and spoil the bytes above it.
int32_t GetLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(value);
}

// One byte changed in each part that the record's check sums cover, and the read-me cut off:
// every length still fits, only the sums tell.
TEST_F(Faults, APackageThatDoesNotMatchItsCheckSumsIsDamaged) {
  TempDir scratch;
  WriteFile(scratch / "README", "Read me first.\r\n");
  ASSERT_EQ(BuildPackage(product_.path, scratch / "ZAMTROVE.EXE", {"--readme", scratch / "README"})
                .status,
            0);
  const std::string good = ReadFile(scratch / "ZAMTROVE.EXE");
  const size_t stub = ReadFile(ZP_STUB_HEADLESS).size();
  const size_t record = stub + 4;
  // Each part follows its own four-byte length. With a stub of 1000 bytes and a record of 200, the
  // record starts at 1004, the archive's length stands at 1204 and the archive starts at 1208.
  const size_t archive = record + static_cast<size_t>(GetLe32(good, stub)) + 4;
  const size_t archiver = archive + static_cast<size_t>(GetLe32(good, archive - 4)) + 4;
  const size_t readme = archiver + static_cast<size_t>(GetLe32(good, archiver - 4)) + 4;
  // The read-me is the last part and has 16 bytes, so this proves that the walk over the lengths
  // hit the right offsets.
  ASSERT_EQ(readme + 16, good.size());
  // Changing a letter of a message (text + 6 is the a of "any") alters the stub but leaves its
  // code able to run and report the damage.
  const size_t text = good.find("Press any key to exit install.");
  ASSERT_LT(text, stub);
  struct Case {
    const char* what;
    size_t at;
  } cases[] = {{"stub", text + 6},
               {"record", record + 3},
               {"archiver", archiver + 100},
               {"read-me", readme + 2}};
  std::vector<std::pair<std::string, std::string>> damaged;
  for (const Case& c : cases) {
    std::string bytes = good;
    // Flipping the lowest bit is certain to change the byte, whatever its value.
    bytes[c.at] ^= 0x01;
    damaged.emplace_back(c.what, bytes);
  }
  // Cutting four bytes before the read-me removes its length field too, 20 bytes in all, so the
  // file ends exactly where the archiver ends.
  damaged.emplace_back("read-me cut off", good.substr(0, readme - 4));
  for (const auto& [what, bytes] : damaged) {
    TempDir c;
    WriteFile(c / "ZAMTROVE.EXE", bytes);
    chmod((c / "ZAMTROVE.EXE").c_str(), 0755);
    const Outcome run = RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>", c.path);
    EXPECT_EQ(run.status, 1) << what << run.errors;
    EXPECT_TRUE(run.Showed("The package file is damaged !")) << what;
    EXPECT_EQ(Tree(c.path), std::vector<std::string>{"ZAMTROVE.EXE"}) << what;
  }
  // The same package unchanged installs.
  WriteFile(c_ / "ZAMTROVE.EXE", good);
  const Outcome run = RunPackage(c_ / "ZAMTROVE.EXE", "C=" + c_.path,
                                 "<Enter>y<Wait:5><Esc><Wait:5><Enter>", c_.path);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(SameTree(product_.path, c_ / "ZAM", {"READTHIS.INS"}));
}

TEST_F(Faults, AnAlteredCreditLineStopsTheInstaller) {
  std::string bytes = ReadFile(c_ / "ZAMTROVE.EXE");
  const size_t at = bytes.find("Installed with ZPack");
  ASSERT_NE(at, std::string::npos);
  // Both texts have 20 characters, so nothing behind the credit moves.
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
    // Selects the package as well as the drive: c_ asks for a path, c was built with NO CHOICE and
    // takes a drive letter.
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
    // Skips the nine characters of the marker and takes 25 rows of 80 columns plus a newline each,
    // which leaves out the attributes that follow the text.
    const std::string final = run.screens.substr(run.screens.find("== final\n") + 9, 25 * 81);
    EXPECT_EQ(final.find_first_not_of(" \n"), std::string::npos) << k.keys << ": screen cleared";
    EXPECT_EQ(Tree(k.drive->path), std::vector<std::string>{"ZAMTROVE.EXE"});
  }
}

}  // namespace
}  // namespace e2e
