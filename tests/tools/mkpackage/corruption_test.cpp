// A damaged package fails verify with a message naming the part that is damaged.
#include <gtest/gtest.h>

#include "helpers.h"

namespace mkpackage_test {
namespace {

// Builds one good package for every test and keeps its bytes in memory, so a test damages a copy
// and the next starts clean. Segment offsets come from what inspect prints about the good package,
// so the cases follow the layout instead of hard-coding it.
class Damaged : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "stub", FakeStub());
    WriteFile(dir_ / "lzh", FakeArchiver());
    WriteFile(dir_ / "product" / "APP.EXE", std::string(20000, 'A') + "program");
    WriteFile(dir_ / "product" / "DATA" / "TABLE.DAT", "1 2 3 4 5 6 7 8 9 10\n");
    fs::create_directories(dir_ / "product" / "EMPTY");
    WriteFile(dir_ / "readme.txt", "Read me.\nSecond line.\n");
    RunResult built =
        Mkpackage({(dir_ / "product").string(), "-o", good_.string(), "--product", "App",
                   "--default-dir", "C:\\APP", "--stub", (dir_ / "stub").string(), "--archiver",
                   (dir_ / "lzh").string(), "--readme", (dir_ / "readme.txt").string()});
    // A fatal failure in SetUp makes googletest skip the test body, so no case runs on a package
    // that was not built or on a view that lacks a segment.
    ASSERT_EQ(built.status, 0) << built.err;
    bytes_ = ReadFile(good_);
    view_ = ParseInspect(Mkpackage({"inspect", good_.string()}).out);
    ASSERT_EQ(view_.segments.size(), 4u);
  }

  // Verifies bytes written as a package; returns verify's messages.
  RunResult Verify(const std::string& bytes) {
    WriteFile(dir_ / "BAD.EXE", bytes);
    return Mkpackage({"verify", (dir_ / "BAD.EXE").string()});
  }

  // Uses at() because a misspelt name then throws and fails the test, where operator[] would
  // quietly give offset 0 and length 0.
  std::pair<uint64_t, uint64_t> Segment(const std::string& name) { return view_.segments.at(name); }

  // Must stay declared above good_, whose initialiser reads it: members are initialised in
  // declaration order.
  TempDir dir_;
  fs::path good_ = dir_ / "SETUP.EXE";
  std::string bytes_;
  Inspected view_;
};

TEST_F(Damaged, TheUndamagedPackageVerifies) {
  RunResult result = Verify(bytes_);
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(Damaged, AChangedByteInEachSegmentIsNamed) {
  struct Case {
    std::string where;  // what is damaged
    uint64_t offset;
    std::string expected;  // the start of verify's message
  };
  auto [configAt, configLength] = Segment("configuration record");
  auto [archiveAt, archiveLength] = Segment("archive");
  auto [archiverAt, archiverLength] = Segment("archiver");
  auto [readmeAt, readmeLength] = Segment("read-me");
  // Gives 3002, the record's place in the stub. It serves as an offset into the package too
  // because the package begins with the stub; adding 9 lands on the second byte of the 12-byte
  // name.
  uint64_t recordAt = FakeStub().find("ZPKSTUB1");
  std::vector<Case> cases = {
      {"stub code", 100, "stub: "},
      {"stub patch record name", recordAt + 9, "stub: "},
      {"configuration text", configAt + 3, "configuration record: "},
      {"configuration sizes", configAt + configLength - 2, "configuration record: "},
      {"archive first header", archiveAt + 10, "archive: "},
      {"archive data", archiveAt + archiveLength / 2, "archive: "},
      {"archive end mark", archiveAt + archiveLength - 1, "archive: "},
      {"archiver", archiverAt + archiverLength / 2, "archiver: "},
      {"read-me", readmeAt + readmeLength / 2, "read-me: "},
  };
  for (const auto& [where, offset, expected] : cases) {
    std::string bytes = bytes_;
    // XOR with a non-zero value changes the byte whatever it held, while storing a fixed value
    // could leave it as it was.
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x41);
    RunResult result = Verify(bytes);
    EXPECT_EQ(result.status, 1) << where;
    // The leading ": " ties the segment name to the start of a message part, so a longer name that
    // merely ends the same way does not match.
    EXPECT_NE(result.err.find(": " + expected), std::string::npos) << where << ":\n" << result.err;
  }
}

TEST_F(Damaged, ATruncationIsNamedByTheSegmentItCuts) {
  struct Case {
    uint64_t length;
    std::string expected;
  };
  auto [configAt, configLength] = Segment("configuration record");
  auto [archiveAt, archiveLength] = Segment("archive");
  auto [archiverAt, archiverLength] = Segment("archiver");
  auto [readmeAt, readmeLength] = Segment("read-me");
  // Each length is the number of bytes kept. The first cut falls two bytes before the record's
  // reported offset, in the length field ahead of it; the last leaves the read-me one byte short.
  std::vector<Case> cases = {
      {configAt - 2, "configuration record: the length field runs past"},
      {configAt + configLength / 2, "configuration record: "},
      {archiveAt + archiveLength / 2, "archive: "},
      {archiverAt + 100, "archiver: "},
      {readmeAt - 4, "read-me: missing"},  // the whole read-me cut off
      {readmeAt + readmeLength - 1, "read-me: "},
  };
  for (const auto& [length, expected] : cases) {
    RunResult result = Verify(bytes_.substr(0, length));
    EXPECT_EQ(result.status, 1) << length;
    EXPECT_NE(result.err.find(": " + expected), std::string::npos) << length << ":\n" << result.err;
  }
}

// SetUp passes --readme, which makes the read-me the last segment, so the four bytes of "junk" are
// reported under its name.
TEST_F(Damaged, BytesAfterTheLastSegmentAreNamed) {
  RunResult result = Verify(bytes_ + "junk");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("read-me: 4 bytes follow the last segment"), std::string::npos)
      << result.err;
}

TEST_F(Damaged, AFileThatIsNoPackage) {
  RunResult result = Verify("just some bytes");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("stub: no patch record"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace mkpackage_test
