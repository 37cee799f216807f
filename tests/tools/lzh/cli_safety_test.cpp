// Hostile archives: names that point elsewhere, links, damaged headers and streams. Each must
// give a message and a non-zero exit, write nothing outside its directory, and never leave
// wrong contents under a final name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "lzh_corpus.h"
#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// Runs the command-line tool on archives built in memory or copied from the corpus, then checks
// its exit status, its messages and the files left on disk. A test puts its archive in the root of
// a scratch directory that the tool sees as drive C:, starts the tool in WORK/IN below it, and
// reads back what appeared. Loops that run the tool several times recreate WORK before each run,
// so leftovers of one archive or command cannot count in the next. Damages() builds the table that
// DamagedArchivesFailCleanly works through.
const fs::path kCorpus = zp_test::LzhCorpusPath("archives");

class Safety : public ::testing::Test {
 protected:
  // The tool runs in C:\WORK\IN; C:\ (the scratch directory) must hold nothing else afterwards.
  void SetUp() override { fs::create_directories(dir_ / "WORK/IN"); }
  ToolRun Lzh(std::vector<std::string> args) {
    // DOS_DRIVES maps C: to the scratch directory, so "C:\EVIL" finds EVIL.LZH in dir_ whatever
    // the current directory is.
    return RunLzh(args, dir_ / "WORK/IN", {"DOS_DRIVES=C=" + dir_.path().string()});
  }
  // Every file in the scratch directory except the archives in its root.
  Files Written() const {
    Files files;
    for (auto& [name, data] : TreeContents(dir_.path())) {
      // Paths are relative to the scratch directory: a file written one level too high shows up as
      // WORK/NAME, while EVIL.LZH in the root has no slash and is skipped.
      if (name.find('/') != std::string::npos) files.emplace_back(name, data);
    }
    return files;
  }
  ScratchDir dir_;
};

TEST_F(Safety, HostileNamesAreRefusedAndTheOthersStillExtract) {
  // These are names as the archive stores them. The size of this list is also the number of
  // messages expected below, so a name can be added without changing anything else.
  const std::vector<std::string> hostile = {
      "..\\EVIL1.TXT",
      // A leading separator or drive letter is dropped; what follows is judged as any path.
      "\\..\\EVIL2.TXT",
      "C:..\\EVIL3.TXT",
      "C:\\..\\EVIL4.TXT",
      "A\\..\\..\\EVIL5.TXT",
      "NUL",
      "CON.TXT",
      "D\\AUX",
      "COM1.DAT",
      "LPT9",
      "BAD\x07.TXT",
      "ESC\x1B[2J",
      "BAD*.TXT",
      "BAD|X.TXT",
      "A\\\\B.TXT",
      "..",
      ".\\..\\X.TXT",
      "BAD\".TXT",
      "prn.log",
      "D\\clock$",
  };
  std::vector<RawMember> members;
  // The data repeats the name, so a failed comparison shows which entry got through.
  for (const std::string& name : hostile) members.push_back({name, "evil " + name});
  // Standing last, this entry is extracted only if the tool carries on after every refusal before
  // it.
  members.push_back({"GOOD\\GOOD.TXT", "good"});
  WriteFile(dir_ / "EVIL.LZH", Archive(members));
  for (const char* command : {"e", "x"}) {
    fs::remove_all(dir_ / "WORK");
    fs::create_directories(dir_ / "WORK/IN");
    const ToolRun run = Lzh({command, "/m1a1", "C:\\EVIL"});
    EXPECT_EQ(run.status, 1) << command;
    // e drops the stored directories and x keeps them, so GOOD\GOOD.TXT lands in a different place
    // for each command.
    const Files expected = {
        {command == std::string("e") ? "WORK/IN/GOOD.TXT" : "WORK/IN/GOOD/GOOD.TXT", "good"}};
    EXPECT_EQ(Written(), expected) << command << "\n" << run.err;
    // One message per refused entry.
    EXPECT_EQ(static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n')), hostile.size())
        << run.err;
  }
  // The test command reads the names without writing anything: they are refused there too.
  EXPECT_EQ(Lzh({"t", "C:\\EVIL"}).status, 1);
}

TEST_F(Safety, RealHostileArchivesFromTheCorpus) {
  ZP_NEEDS_LZH_CORPUS();
  const char* const archives[] = {"regression/dotdot.lzh", "regression/badterm.lzh"};
  for (const char* archive : archives) {
    fs::remove_all(dir_ / "WORK");
    fs::create_directories(dir_ / "WORK/IN");
    // Both archives take the same name in turn; without overwrite_existing the second copy would
    // throw.
    fs::copy_file(kCorpus / archive, dir_ / "HOSTILE.LZH", fs::copy_options::overwrite_existing);
    const ToolRun run = Lzh({"x", "/m1a1", "C:\\HOSTILE"});
    EXPECT_NE(run.status, 0) << archive;
    EXPECT_FALSE(run.err.empty()) << archive;
    // Anything written stays below the current directory.
    for (const auto& [name, data] : Written()) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(name.rfind("WORK/IN/", 0), 0u) << archive << ": " << name;
    }
  }
}

TEST_F(Safety, SymbolicLinkEntriesAreReportedAndNotCreated) {
  ZP_NEEDS_LZH_CORPUS();
  const char* const archives[] = {
      "lha_unix114i/h0_symlink.lzh", "lha_unix114i/h1_symlink2.lzh", "lha_unix114i/h2_symlink3.lzh",
      "regression/symlink1.lzh",     "regression/symlink2.lzh",      "regression/symlink3.lzh",
  };
  for (const char* archive : archives) {
    fs::remove_all(dir_ / "WORK");
    fs::create_directories(dir_ / "WORK/IN");
    fs::copy_file(kCorpus / archive, dir_ / "LINKS.LZH", fs::copy_options::overwrite_existing);
    const ToolRun run = Lzh({"x", "/m1a1", "C:\\LINKS"});
    EXPECT_EQ(run.status, 1) << archive;
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << archive << run.err;
    // Links are looked for in the tree itself: the iterator does not descend through linked
    // directories, and is_symlink asks about the entry rather than its target, so a dangling link
    // is found too.
    for (const auto& item : fs::recursive_directory_iterator(dir_.path())) {
      EXPECT_FALSE(item.is_symlink()) << archive << ": " << item.path();
    }
    for (const auto& [name, data] : Written()) {
      EXPECT_EQ(name.rfind("WORK/IN/", 0), 0u) << archive << ": " << name;
    }
  }
}

// Two cases: OUT.TXT links to an existing file, which writing through the link would overwrite,
// and DANGLING.TXT to a missing one, which writing through the link would create.
TEST_F(Safety, ALinkWhereTheOutputGoesIsReplacedNotFollowed) {
  WriteFile(dir_ / "OUTSIDE/TARGET.TXT", "outside");
  fs::create_symlink(dir_ / "OUTSIDE/TARGET.TXT", dir_ / "WORK/IN/OUT.TXT");
  fs::create_symlink(dir_ / "OUTSIDE/NEW.TXT", dir_ / "WORK/IN/DANGLING.TXT");
  WriteFile(dir_ / "A.LZH", Archive({{"OUT.TXT", "archived"}, {"DANGLING.TXT", "archived too"}}));
  const ToolRun run = Lzh({"e", "/m1", "C:\\A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "OUTSIDE/TARGET.TXT"), "outside");
  EXPECT_FALSE(fs::exists(dir_ / "OUTSIDE/NEW.TXT"));
  // Reading OUT.TXT would give "archived" through a followed link as well; only this check and the
  // untouched target prove that the link was replaced.
  EXPECT_FALSE(fs::is_symlink(dir_ / "WORK/IN/OUT.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "WORK/IN/OUT.TXT"), "archived");
  EXPECT_EQ(ReadFile(dir_ / "WORK/IN/DANGLING.TXT"), "archived too");
}

// Unlike a link in the place of the output file, a link in the place of a directory makes the
// entry fail, hence status 1. The entry under FINE comes last and must still be extracted.
TEST_F(Safety, XDoesNotWriteThroughALinkedDirectory) {
  fs::create_directories(dir_ / "OUTSIDE");
  fs::create_directory_symlink(dir_ / "OUTSIDE", dir_ / "WORK/IN/LINKED");
  WriteFile(dir_ / "A.LZH", Archive({{"LINKED\\F.TXT", "through"},
                                     {"LINKED\\SUB\\G.TXT", "deeper"},
                                     {"linked\\H.TXT", "other case"},
                                     {"FINE\\F.TXT", "fine"}}));
  const ToolRun run = Lzh({"x", "/m1", "C:\\A"});
  EXPECT_EQ(run.status, 1);
  // Empty means that not even the directory SUB was made behind the link, and that "linked" in
  // lower case did not get there either.
  EXPECT_TRUE(fs::is_empty(dir_ / "OUTSIDE"));
  EXPECT_EQ(ReadFile(dir_ / "WORK/IN/FINE/F.TXT"), "fine");
  EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
}

TEST_F(Safety, PlantedTemporaryNamesAreNotFollowed) {
  WriteFile(dir_ / "OUTSIDE/KEEP.TXT", "keep");
  for (int i = 0; i < 3; ++i) {
    const std::string name = "~LZH000" + std::to_string(i) + ".TMP";
    // The first link points to an existing file, the other two to names that do not exist in
    // OUTSIDE, so both overwriting and creating through a link would show.
    fs::create_symlink(i == 0 ? dir_ / "OUTSIDE/KEEP.TXT" : dir_ / ("OUTSIDE/" + name),
                       dir_ / "WORK/IN" / name);
  }
  WriteFile(dir_ / "A.LZH", Archive({{"F.TXT", "data"}}));
  const ToolRun run = Lzh({"e", "C:\\A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "WORK/IN/F.TXT"), "data");
  // One comparison covers both cases: KEEP.TXT has its old contents and nothing new lies beside
  // it.
  EXPECT_EQ(TreeContents(dir_ / "OUTSIDE"), (Files{{"KEEP.TXT", "keep"}}));
}

// A damaged archive, what the tool must exit with, and which names may exist afterwards.
struct Damage {
  const char* what;
  std::string bytes;
  // 1 when single entries fail and the rest is still extracted, 2 when the tool cannot read on
  // past the damage.
  int status;
  Files written;  // below WORK/IN
};

// drop must not exceed the size of bytes: the subtraction is unsigned and would wrap to a huge
// length.
std::string Cut(std::string bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

std::vector<Damage> Damages() {
  const std::string text = TextData(3000, 5);
  const RawMember first{"FIRST.TXT", "first"};
  RawMember wrongCrc{"WRONG.TXT", text};
  // Flipping one bit of the true CRC guarantees a mismatch whatever the text is.
  wrongCrc.crc = Crc16(text) ^ 0x8000;
  RawMember shortStored{"SHORT.TXT", "abc"};
  shortStored.originalSize = 100;  // stored data claims more than it holds
  RawMember garbage{"GARBAGE.TXT", RandomData(400, 9), "-lh5-"};
  garbage.originalSize = 5000;
  RawMember huge{"HUGE.TXT", RandomData(64, 4), "-lh5-"};
  // Fits in 32 unsigned bits but is past the signed limit of 2147483647, with just 64 packed bytes
  // behind it.
  huge.originalSize = 4000000000u;
  RawMember unknown{"UNKNOWN.TXT", "xyz", "-lh9-"};
  unknown.originalSize = 10;
  const std::string good = Archive({first, {"LAST.TXT", "last"}});
  std::string badSum = good;
  // Byte 1 of a level 0 header is its checksum. XOR with a value other than zero always changes
  // it, and the rest of the header stays as it was.
  badSum[1] = static_cast<char>(badSum[1] ^ 0x55);
  std::string badSecond = good;
  // Members follow one another directly, so the length of the first is the offset of the second,
  // and second + 1 is that header's checksum byte.
  const size_t second = Level0Member(first).size();
  badSecond[second + 1] = static_cast<char>(badSecond[second + 1] ^ 1);
  RawMember pastEnd{"BIG.TXT", "0123456789"};
  // The header claims 1000 packed bytes where the member has 10, so its data would run past the
  // end of the file.
  pastEnd.packedSize = 1000;
  const Files onlyFirst = {{"FIRST.TXT", "first"}};
  const Files firstAndLast = {{"FIRST.TXT", "first"}, {"LAST.TXT", "last"}};
  return {
      {"data CRC mismatch", Archive({first, wrongCrc, {"LAST.TXT", "last"}}), 1, firstAndLast},
      {"stored data shorter than its size", Archive({first, shortStored, {"LAST.TXT", "last"}}), 1,
       firstAndLast},
      {"corrupt -lh5- stream", Archive({first, garbage, {"LAST.TXT", "last"}}), 1, firstAndLast},
      {"absurd original size", Archive({first, huge, {"LAST.TXT", "last"}}), 1, firstAndLast},
      {"unsupported method", Archive({first, unknown, {"LAST.TXT", "last"}}), 1, firstAndLast},
      {"cut inside the last data", Cut(Archive({first, {"LONG.TXT", text}}), 1000), 2, onlyFirst},
      {"cut inside a header", Cut(good, Level0Member({"LAST.TXT", "last"}).size() - 3), 2,
       onlyFirst},
      {"bad checksum of the first header", badSum, 2, {}},
      {"bad checksum of the second header", badSecond, 2, onlyFirst},
      {"packed size past the end", Archive({first, pastEnd}), 2, onlyFirst},
  };
}

TEST_F(Safety, DamagedArchivesFailCleanly) {
  for (const Damage& damage : Damages()) {
    // Both commands must give the same status for the same damage, though t writes nothing.
    for (const char* command : {"x", "t"}) {
      fs::remove_all(dir_ / "WORK");
      fs::create_directories(dir_ / "WORK/IN");
      WriteFile(dir_ / "DAMAGED.LZH", damage.bytes);
      const ToolRun run = Lzh({command, "/m1", "C:\\DAMAGED"});
      EXPECT_EQ(run.status, damage.status) << damage.what << " (" << command << ")";
      EXPECT_FALSE(run.err.empty()) << damage.what;
      // The test command's summary counts every fault, a damaged header too.
      if (command == std::string("t")) {
        // Needed beside the next check, because "no errors" itself contains " error" and would
        // satisfy it.
        EXPECT_EQ(run.out.find("no errors"), std::string::npos) << damage.what << run.out;
        EXPECT_NE(run.out.find(" error"), std::string::npos) << damage.what << run.out;
      }
      Files expected;
      if (command == std::string("x")) {
        for (const auto& [name, data] : damage.written)
          expected.emplace_back("WORK/IN/" + name, data);
      }
      // The vectors are compared position by position, so Damage::written must list its names in
      // the order TreeContents returns them.
      EXPECT_EQ(Written(), expected) << damage.what << " (" << command << ")\n" << run.err;
    }
  }
}

// The CRC covers the whole entry, so the fault is known only after all data has been decoded. By
// then the existing file must not have been touched.
TEST_F(Safety, AFailedEntryNeverReplacesTheFileThatIsThere) {
  RawMember wrongCrc{"KEEP.TXT", TextData(2000, 2)};
  wrongCrc.crc = 0x1234;
  WriteFile(dir_ / "A.LZH", Archive({wrongCrc}));
  WriteFile(dir_ / "WORK/IN/KEEP.TXT", "what was there");
  const ToolRun run = Lzh({"e", "/m1", "C:\\A"});
  EXPECT_EQ(run.status, 1);
  // The full comparison would also reveal a temporary file left behind.
  EXPECT_EQ(Written(), (Files{{"WORK/IN/KEEP.TXT", "what was there"}}));
}

TEST_F(Safety, MissingArchiveIsFatal) {
  const ToolRun run = Lzh({"x", "C:\\NOSUCH"});
  EXPECT_EQ(run.status, 2);
  // The message must give the name with the added extension, which is the file the tool looked
  // for, not the name as typed.
  EXPECT_NE(run.err.find("NOSUCH.LZH"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lzhtest
