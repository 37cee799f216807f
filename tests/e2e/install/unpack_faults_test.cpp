// Faults while the real archiver unpacks a real package: damaged archive data, a disk that runs
// out of inodes. None of them may end in "IS NOW INSTALLED", and no temporary file may stay.
#include <gtest/gtest.h>

#include "tests/e2e/install/e2e_support.h"

namespace e2e {
namespace {

using testing_pkg::MakeDirs;
using testing_pkg::ReadFile;
using testing_pkg::Tree;
using testing_pkg::WriteFile;

int32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(value);
}

bool NoTemporaries(const std::string& dir) {
  for (const std::string& name : Tree(dir))
    if (name.find('~') != std::string::npos) return false;
  return true;
}

// Data that no method shrinks, so that it fills most of the archive.
void NoisyProduct(const std::string& root) {
  MakeDirs(root + "/SUB");
  WriteFile(root + "/A.TXT", "first\r\n");
  std::string noise(40000, '\0');
  uint32_t seed = 99;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  WriteFile(root + "/SUB/NOISE.BIN", noise);
}

TEST(UnpackFaults, AFlippedByteInTheArchiveDataIsReportedByNameNotAsInstalled) {
  TempDir product, c;
  NoisyProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE").status, 0);
  std::string bytes = ReadFile(c / "ZAMTROVE.EXE");
  const size_t stub = ReadFile(ZP_STUB_HEADLESS).size();
  const size_t archiveAt = stub + 4 + static_cast<size_t>(Le32(bytes, stub)) + 4;
  const size_t archiveLength = static_cast<size_t>(Le32(bytes, archiveAt - 4));
  bytes[archiveAt + archiveLength * 2 / 3] ^= 0x10;  // inside NOISE.BIN's data
  WriteFile(c / "ZAMTROVE.EXE", bytes);
  const Outcome run =
      RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path, "<Enter>y<Wait:200><Esc>", c.path);
  EXPECT_TRUE(run.Showed("- NOISE.BIN not installed -")) << run.screens;
  EXPECT_FALSE(run.Showed("IS NOW INSTALLED"));
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_TRUE(NoTemporaries(c.path)) << testing::PrintToString(Tree(c.path));
  EXPECT_FALSE(testing_pkg::Exists(c / "ZAM/SUB/NOISE.BIN"));
}

TEST(UnpackFaults, ADiskOutOfInodesIsAFullDiskAndAnotherTargetThenInstalls) {
  TempDir product, c;
  SmallProduct(product.path);
  ASSERT_EQ(BuildPackage(product.path, c / "ZAMTROVE.EXE").status, 0);
  // Room for the target directory and the three temporaries, not for the product.
  Mounted d("size=64m,nr_inodes=8");
  if (!d.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): skipped";
  const Outcome run = RunPackage(c / "ZAMTROVE.EXE", "C=" + c.path + ";D=" + d.path(),
                                 "D:\\ZAM<Enter>y<Wait:200>C:\\ZAM<Enter>y<Wait:5><Enter>", c.path);
  EXPECT_TRUE(run.Showed("-  Disk  Full  -")) << run.screens;
  for (const char* wrong : {"- Invalid Path -", "- File Not Found -", "not installed -"})
    EXPECT_FALSE(run.Showed(wrong)) << wrong;
  EXPECT_TRUE(NoTemporaries(d.path())) << testing::PrintToString(Tree(d.path()));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(SameTree(product.path, c / "ZAM"));
}

}  // namespace
}  // namespace e2e
