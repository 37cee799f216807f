/*
 * Writes whole and damaged packages to a file on drive C, lets ReadConfigRecord read them and
 * checks its verdict and the globals it fills. As the damage offsets show, a package is a stub,
 * then the record, the archive and the archiver, each behind a four-byte length with the low byte
 * first, then an optional read-me that ends the file. The results and StubLength are globals, so a
 * test checks them before it reads another package.
 */
#include <gtest/gtest.h>

#include <functional>

#include "installer/configuration.h"
#include "installer/state.h"
#include "screen/state.h"
#include "tests/installer/support/package.h"

namespace {

using testing_pkg::Package;

class ConfigReader : public testing::Test {
 protected:
  // Takes the stub length separately from the bytes, so that a test can cut the file or claim a
  // wrong stub while the other stays as it was.
  Reading Read(const std::string& bytes, int32_t stubLength) {
    headless::Reset();
    headless::SetDrives("C=" + dir_.path);
    testing_pkg::WriteFile(dir_ / "PKG.EXE", bytes);
    // ReadConfigRecord gets this length through the global and not as an argument, so it has to be
    // set before the call.
    StubLength = stubLength;
    platform::File file = -1;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(platform::Open("C:\\PKG.EXE", platform::Access::kRead, file));
    const Reading got = ReadConfigRecord(file, static_cast<int32_t>(bytes.size()));
    // The next Read in the same test rewrites this very file, so no handle may stay open on it.
    platform::CloseAll();
    return got;
  }
  Reading Read(const Package& package) {
    return Read(package.Bytes(), static_cast<int32_t>(package.stub.size()));
  }
  testing_pkg::TempDir dir_;
};

TEST_F(ConfigReader, FieldsUnscrambledAndTrimmedOnTheRightOnly) {
  Package p;
  p.productName = std::string(39, 'P') + "Q";     // full width, wider than the key
  p.defaultDir = "C:\\A DIR\\WITH SPACES\\1234";  // 25, the full width
  p.startCommand = "SETUP";
  p.screenTitle = "  Title  with blanks";
  p.basePath = "c:\\apps";
  p.startHint = "  go now";
  p.colourMode = 5;
  p.sizes = {10, 0, 70000};
  ASSERT_EQ(Read(p), Reading::kRead);
  EXPECT_EQ(ProductName, p.productName);
  EXPECT_EQ(DefaultDir, p.defaultDir);
  EXPECT_EQ(StartCommand, "SETUP");
  EXPECT_EQ(ScreenTitle, "  Title  with blanks");
  EXPECT_EQ(BasePath, "C:\\APPS");
  // The text has 8 characters and the field 30, which leaves 22 blanks; unlike the other texts,
  // this one is not trimmed.
  EXPECT_EQ(StartHint, "  go now" + std::string(22, ' '));  // kept as stored
  EXPECT_EQ(ColourMode, 5);
  EXPECT_EQ(DriveOnly, 0);
  // Three sizes of four bytes each.
  EXPECT_EQ(SizeTableBytes, 12);
  EXPECT_EQ(AppendedLength, static_cast<int32_t>(p.Bytes().size() - p.stub.size()));
  EXPECT_TRUE(DirList.empty());
}

TEST_F(ConfigReader, NoChoiceInAnyCaseFixesTheDirectoryOfBasePath) {
  Package p;
  p.defaultDir = "no Choice";
  p.basePath = "C:\\TOOLS\\X";
  ASSERT_EQ(Read(p), Reading::kRead);
  EXPECT_EQ(DriveOnly, 1);
  // The drive of BasePath is cut off and the rest becomes the fixed directory: "C:\TOOLS\X" gives
  // "\TOOLS\X". DriveOnly then tells that just the drive is left to choose.
  EXPECT_EQ(DefaultDir, "\\TOOLS\\X");
}

TEST_F(ConfigReader, DirListLinesInOrderThenTheSizes) {
  Package p;
  p.dirList = {"C:\\ZAM", "C:\\ZAM\\EMPTY\\DEEP", "C:\\ZAM\\E2"};
  p.sizes = {5, 6};
  ASSERT_EQ(Read(p), Reading::kRead);
  EXPECT_EQ(DirCount, 3);
  EXPECT_EQ(DirList, p.dirList);
  // Two sizes of four bytes; the three directory lines before them are not counted in.
  EXPECT_EQ(SizeTableBytes, 8);
}

TEST_F(ConfigReader, ReadingAgainForgetsTheEarlierPackage) {
  Package first;
  first.dirList = {"C:\\ZAM\\A"};
  first.defaultDir = "NO CHOICE";
  ASSERT_EQ(Read(first), Reading::kRead);
  // A package with neither directory lines nor "NO CHOICE", so anything left over from the first
  // would show.
  Package second;
  ASSERT_EQ(Read(second), Reading::kRead);
  EXPECT_TRUE(DirList.empty());
  EXPECT_EQ(DriveOnly, 0);
}

TEST_F(ConfigReader, ReadMeIsOptionalButMustEndTheFile) {
  Package p;
  // An empty read-me is still a read-me and has to be accepted.
  p.readme = "";
  EXPECT_EQ(Read(p), Reading::kRead);
  p.readme = "Read me\r\n";
  EXPECT_EQ(Read(p), Reading::kRead);
  EXPECT_EQ(Read(p.Bytes() + "X", static_cast<int32_t>(p.stub.size())), Reading::kDamaged);
}

// Each case damages a good package in one way.
struct DamageCase {
  const char* what;
  // The bytes come in by value, so a case edits its own copy and the next one starts from a good
  // package again.
  std::function<std::string(const Package&, std::string)> damage;
};

// Stores the low byte first. The cast to unsigned lets negative values be shifted as bit patterns:
// -5 becomes FB FF FF FF.
void SetLe32(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST_F(ConfigReader, DamagedPackagesAreToldApart) {
  Package p;
  p.dirList = {"C:\\ZAM\\D"};
  p.sizes = {1, 2};
  p.readme = "text";
  const size_t stub = p.stub.size();
  const size_t record = p.Record().size();
  // Position of the archive's length: behind the stub, the four bytes of ConfigLength and the
  // record itself. The archiver's length follows the archive in the same way.
  const size_t archiveField = stub + 4 + record;
  const size_t archiverField = archiveField + 4 + p.archive.size();
  const DamageCase cases[] = {
      {"cut inside the stub", [&](const Package&, std::string b) { return b.substr(0, stub - 1); }},
      {"cut inside ConfigLength",
       [&](const Package&, std::string b) { return b.substr(0, stub + 2); }},
      {"cut inside the record",
       [&](const Package&, std::string b) { return b.substr(0, stub + 100); }},
      {"cut inside the archive",
       [&](const Package&, std::string b) { return b.substr(0, archiveField + 6); }},
      {"cut inside the archiver length",
       [&](const Package&, std::string b) { return b.substr(0, archiverField + 3); }},
      {"cut inside the archiver",
       [&](const Package&, std::string b) { return b.substr(0, archiverField + 5); }},
      {"cut inside the read-me",
       [&](const Package&, std::string b) { return b.substr(0, b.size() - 1); }},
      {"record shorter than its fixed fields",
       [&](const Package&, std::string b) {
         SetLe32(b, stub, 197);
         return b;
       }},
      {"record longer than the file",
       [&](const Package&, std::string b) {
         // The length alone equals the whole file, yet the stub and the length field come before
         // the record, so it cannot fit.
         SetLe32(b, stub, static_cast<int32_t>(b.size()));
         return b;
       }},
      {"negative ConfigLength",
       [&](const Package&, std::string b) {
         SetLe32(b, stub, -5);
         return b;
       }},
      {"negative archive length",
       [&](const Package&, std::string b) {
         SetLe32(b, archiveField, -1);
         return b;
       }},
      {"archive length changed",
       [&](const Package&, std::string b) {
         // Eight is no impossible length by itself; the damage shows further on, where the
         // archiver's length is then read from the wrong place.
         SetLe32(b, archiveField, 8);
         return b;
       }},
      {"archiver length beyond the end",
       [&](const Package&, std::string b) {
         // Still positive as a 32-bit number, so a test of the sign does not catch it, but a
         // comparison with the file's length does.
         SetLe32(b, archiverField, 1 << 30);
         return b;
       }},
      {"SizeTable not whole sizes",
       [&](const Package&, std::string b) {
         // One byte less leaves 7 of the 8 bytes of the two sizes, which is no multiple of four.
         SetLe32(b, stub, static_cast<int32_t>(record - 1));
         return b;
       }},
      {"negative size",
       [&](const Package&, std::string b) {
         // The last size fills the last four bytes of the record.
         SetLe32(b, stub + 4 + record - 4, -2);
         return b;
       }},
      {"DirList running past the record",
       [&](const Package&, std::string b) {
         // Announces nine directory lines where one is stored.
         b[stub + 4 + 196] = 9;
         return b;
       }},
  };
  // Shows that the package is good before it is damaged; otherwise the cases below could pass for
  // another reason.
  ASSERT_EQ(Read(p), Reading::kRead);
  for (const DamageCase& c : cases)
    EXPECT_EQ(Read(c.damage(p, p.Bytes()), static_cast<int32_t>(stub)), Reading::kDamaged)
        << c.what;
  EXPECT_EQ(Read(p.Bytes(), static_cast<int32_t>(p.Bytes().size()) + 1), Reading::kDamaged)
      << "stub longer than the file";
}

TEST_F(ConfigReader, NoChoiceNeedsADriveInBasePath) {
  Package p;
  p.defaultDir = "NO CHOICE";
  // Without a drive in front there is nothing to split into a drive and a fixed directory.
  p.basePath = "APPS";
  EXPECT_EQ(Read(p), Reading::kDamaged);
}

}  // namespace
