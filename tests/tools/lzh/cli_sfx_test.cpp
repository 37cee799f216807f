// Archives behind a program: our packages (the product archive, not the archiver behind it) and
// any file in which a header that reads without a fault follows a program. A file that is no
// archive says so.
#include <gtest/gtest.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Segment(const std::string& bytes) {
  return Le32(static_cast<uint32_t>(bytes.size())) + bytes;
}

const std::vector<RawMember> kProduct = {{"APP\\README.TXT", "read me"},
                                         {"APP\\DATA\\LEVEL.DAT", TextData(3000, 7)}};

// A package as the builder lays it out: a stub with its patch record, then the configuration
// record, the product archive, the archiver and a read-me, each behind its length. The
// configuration segment holds a sound header of its own, which a plain scan would take for the
// archive; the archiver segment is an archive too, which must not be listed.
std::string Package() {
  std::string stub = "MZ" + RandomData(500, 3);
  stub += "ZPKSTUB1" + std::string("DEMO.EXE    ");
  const size_t lengthAt = stub.size();
  stub += Le32(0) + std::string(8, '\0') + RandomData(700, 4);
  stub.replace(lengthAt, 4, Le32(static_cast<uint32_t>(stub.size())));
  const std::string decoy = Archive({{"DECOY.TXT", "not the product"}});
  return stub + Segment(std::string(40, ' ') + decoy) + Segment(Archive(kProduct)) +
         Segment(Archive({{"ARCHIVER.EXE", "the archiver"}})) + Segment("read-me text");
}

class BehindAProgram : public ::testing::Test {
 protected:
  ToolRun Lzh(const std::vector<std::string>& args, const std::string& in = ".") {
    return RunLzh(args, dir_ / in, {"DOS_DRIVES="});
  }
  ScratchDir dir_;
};

TEST_F(BehindAProgram, APackageGivesItsProductArchive) {
  WriteFile(dir_ / "DEMO.EXE", Package());
  const ToolRun list = Lzh({"v", "DEMO.EXE"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("APP/README.TXT\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("APP/DATA/LEVEL.DAT\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("DECOY"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("ARCHIVER"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("     2 files"), std::string::npos) << list.out;
  const ToolRun test = Lzh({"t", "DEMO.EXE"});
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_NE(test.out.find("2 entries tested, no errors"), std::string::npos) << test.out;
  const ToolRun extract = Lzh({"x", "DEMO.EXE", "out/"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(TreeContents(dir_ / "out"), (Files{{"APP/DATA/LEVEL.DAT", kProduct[1].data},
                                               {"APP/README.TXT", kProduct[0].data}}));
  EXPECT_EQ(Lzh({"p", "DEMO.EXE", "README.TXT"}).out, "read me");
}

TEST_F(BehindAProgram, AnyProgramFollowedByAnArchive) {
  // A near miss first: a method identifier whose header checksum is wrong.
  std::string nearMiss = Level0Member({"MISS.TXT", "miss"});
  nearMiss[1] = static_cast<char>(nearMiss[1] ^ 0x5A);
  const std::string archive = Archive(kProduct);
  for (const std::string& program : {"MZ" + RandomData(5000, 1),
                                     "\x7F"
                                     "ELF" +
                                         RandomData(9000, 2),
                                     "#!/bin/sh\nexit 0\n" + std::string(3, '\n')}) {
    WriteFile(dir_ / "SFX.EXE", program + nearMiss + archive);
    const ToolRun list = Lzh({"l", "SFX.EXE"});
    EXPECT_EQ(list.status, 0) << program.substr(0, 4) << list.err;
    EXPECT_NE(list.out.find("+ README.TXT"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("MISS"), std::string::npos) << list.out;
    EXPECT_EQ(Lzh({"x", "SFX.EXE"}).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "APP/README.TXT"), "read me");
    fs::remove_all(dir_ / "APP");
  }
}

TEST_F(BehindAProgram, WhatIsNoArchiveSaysSo) {
  WriteFile(dir_ / "text.txt", "hello, this is plain text and no archive at all\n");
  WriteFile(dir_ / "prog.exe", "MZ" + RandomData(20000, 5));
  WriteFile(dir_ / "tiny.bin", "ab");
  for (const char* file : {"text.txt", "prog.exe", "tiny.bin"}) {
    for (const char* command : {"l", "t", "x", "p"}) {
      const ToolRun run = Lzh({command, file});
      EXPECT_EQ(run.status, 2) << file << " " << command;
      EXPECT_NE(run.err.find(std::string(file) + ": not an LZH archive"), std::string::npos)
          << run.err;
      EXPECT_EQ(run.out.find("no errors"), std::string::npos) << run.out;
    }
    // Nor is it rewritten as one.
    const std::string before = ReadFile(dir_ / file);
    WriteFile(dir_ / "f.txt", "f");
    EXPECT_EQ(Lzh({"a", file, "f.txt"}).status, 2) << file;
    EXPECT_EQ(ReadFile(dir_ / file), before) << file;
  }
  // A package or any other file behind a program is read, not changed: a new archive in its
  // place would lose the program.
  WriteFile(dir_ / "DEMO.EXE", Package());
  const ToolRun add = Lzh({"a", "DEMO.EXE", "f.txt"});
  EXPECT_EQ(add.status, 2);
  EXPECT_EQ(ReadFile(dir_ / "DEMO.EXE"), Package());
}

}  // namespace
}  // namespace lzhtest
