// mkpackage screens on packages built for the purpose: which pictures a run writes, in which
// order, what each shows when read back with the font, the same pictures for a DOS package,
// and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/mkpackage/helpers.h"
#include "tests/tools/screens/picture_reader.h"
#include "tools/mkpackage/vga_font.h"

namespace {

namespace fs = std::filesystem;
using mkpackage_test::Mkpackage;
using mkpackage_test::RunResult;
using mkpackage_test::TempDir;
using mkpackage_test::WriteFile;

std::string ReadmeOf(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Read-me line " + std::to_string(i) + "\n";
  return text;
}

// The small product with a read-me of two pages beside it, packaged with the stub and archiver
// beside mkpackage (or the ones given).
fs::path BuildPackage(const TempDir& dir, const std::vector<std::string>& options) {
  // Written before the package is built, so that --readme README.TXT can find it. Thirty lines
  // fill one page of 21 and leave 9 for a second. Without --readme the installer shows no read-me
  // screen, even though the file lies there.
  WriteFile(dir / "README.TXT", ReadmeOf(30));
  return mkpackage_test::SmallPackage(dir, options);
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A directory iterator returns its entries in no fixed order. The two-digit number that opens a
  // picture's name makes the sorted order the order of the screens.
  std::sort(names.begin(), names.end());
  return names;
}

const mkpackage::VgaFont& Font() {
  // Loaded on the first call and shared by the later ones. If the load throws, the exception ends
  // the calling test and the next call tries again.
  static const mkpackage::VgaFont font = mkpackage::LoadVgaFont(mkpackage::kVgaFontPath);
  return font;
}

// The picture's row, read back with the font.
std::string Row(const fs::path& picture, int row) {
  const screens_test::Decoded decoded = screens_test::ReadPng(picture);
  // ReadPng gives empty pixels for a file it cannot read, and ReadText needs a whole picture: 80
  // columns of 9 pixels by 25 rows of 16, or 720 by 400. The text returned instead names the file,
  // so a failed check prints which picture was absent.
  if (decoded.pixels.size() != 720u * 400u) return "(no picture: " + picture.string() + ")";
  return screens_test::ReadText(decoded.pixels, Font(), row);
}

bool Shows(const fs::path& picture, int row, const std::string& text) {
  // The text may stand anywhere in the row. ReadText returns code page 437 bytes; the texts looked
  // for are plain ASCII, which is the same there, so no conversion is needed.
  return Row(picture, row).find(text) != std::string::npos;
}

TEST(Screens, OnePicturePerScreenOfTheMainPathInOrderEachShowingItsScreen) {
  struct Shown {
    const char* picture;
    int row;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // In the order of the screens, and complete: the list of names is compared as a whole, so a
    // missing picture, an extra one or a wrong number fails the case.
    std::vector<Shown> pictures;
  };
  // The pictures are numbered without gaps, so a screen left out moves the later ones up: the
  // closing window is 06 after a create question and two read-me pages, but 03 for the root with
  // neither. A read-me of one page is called "readme" with no page number. The space after "C:\"
  // in the root case makes sure that no directory name follows it.
  const Case cases[] = {
      {"a path to type, a read-me of two pages",
       {"--default-dir", "C:\\GAMES\\ZAM", "--readme", "README.TXT"},
       {{"01-welcome.png", 8, "Press return to install to C:\\GAMES\\ZAM"},
        {"02-create.png", 21, "Directory does not exist - Create? (y/n)"},
        {"03-unpacking.png", 14, "Unpacking:C:\\GAMES\\ZAM\\"},
        {"04-readme-1.png", 3, "Read-me line 1 "},
        {"05-readme-2.png", 3, "Read-me line 22"},
        {"06-done.png", 9, "ZAM TROVE IS NOW INSTALLED"}}},
      {"the drive only, no read-me",
       {"--default-dir", "NO CHOICE"},
       {{"01-drive.png", 10, "To install to a different hard drive enter the drive letter"},
        {"02-create.png", 21, "Directory does not exist - Create? (y/n)"},
        {"03-unpacking.png", 14, "Unpacking:C:\\ZAM\\"},
        {"04-done.png", 13, "Press any key to exit install."}}},
      {"the root as the target, which exists: no question",
       {"--default-dir", "C:\\"},
       {{"01-welcome.png", 8, "Press return to install to C:\\ "},
        {"02-unpacking.png", 14, "Unpacking:C:\\"},
        {"03-done.png", 9, "ZAM TROVE IS NOW INSTALLED"}}},
      {"a read-me of one page, the target on drive D",
       {"--default-dir", "D:\\ZAM", "--readme", "SHORT.TXT"},
       {{"01-welcome.png", 8, "Press return to install to D:\\ZAM"},
        {"02-create.png", 21, "Directory does not exist - Create? (y/n)"},
        {"03-unpacking.png", 14, "Unpacking:D:\\ZAM\\"},
        {"04-readme.png", 4, "Read-me line 2 "},
        {"05-done.png", 9, "ZAM TROVE IS NOW INSTALLED"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "SHORT.TXT", ReadmeOf(5));
    const fs::path package = BuildPackage(dir, c.options);
    const RunResult run = Mkpackage({"screens", package.string(), "-o", (dir / "shots").string()});
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out << run.err;
    std::vector<std::string> want;
    for (const Shown& shown : c.pictures) want.push_back(shown.picture);
    EXPECT_EQ(Names(dir / "shots"), want) << c.name;
    for (const Shown& shown : c.pictures) {
      EXPECT_TRUE(Shows(dir / "shots" / shown.picture, shown.row, shown.text))
          << c.name << ": " << shown.picture << " row " << shown.row << " reads\n"
          << Row(dir / "shots" / shown.picture, shown.row);
      // The command has to report each picture by its full path, not just by its file name.
      EXPECT_NE(run.out.find((dir / "shots" / shown.picture).string()), std::string::npos)
          << c.name << ": the output names " << shown.picture << "\n"
          << run.out;
    }
  }
}

TEST(Screens, TheColoursOfTheCellsAreTheInstallersOwn) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, {"--default-dir", "C:\\ZAM"});
  ASSERT_EQ(Mkpackage({"screens", package.string(), "-o", (dir / "shots").string()}).status, 0);
  const screens_test::Decoded welcome = screens_test::ReadPng(dir / "shots" / "01-welcome.png");
  // ReadCell picks its pixels by position, so a picture that could not be read must stop the test
  // here.
  ASSERT_EQ(welcome.pixels.size(), 720u * 400u);
  struct Expected {
    // Colours are palette indexes: 0x0 black, 0x1 blue, 0x7 light grey, 0xE yellow. A foreground
    // of -1 means that only the background is checked.
    int row, col, foreground, background;
  };
  // The title bar, the window's title line, the field, the body behind, the credit bar.
  const Expected cells[] = {
      {1, 38, 0x0, 0x7}, {6, 30, 0xE, 0x7}, {14, 29, 0xE, 0x1}, {2, 2, -1, 0x1}, {25, 1, 0x0, 0x7}};
  for (const Expected& e : cells) {
    const screens_test::Cell cell = screens_test::ReadCell(welcome.pixels, Font(), e.row, e.col);
    EXPECT_EQ(cell.background, e.background) << e.row << "," << e.col;
    if (e.foreground >= 0) {
      EXPECT_EQ(cell.foreground, e.foreground) << e.row << "," << e.col;
    }
  }
}

TEST(Screens, ADosPackageShowsTheSameScreensUnpackedByTheHostArchiver) {
  // One directory for each package, so that the two sets of pictures can carry the same names and
  // be compared name by name.
  TempDir host, dos;
  const fs::path hostPackage = BuildPackage(host, {"--default-dir", "C:\\ZAM"});
  WriteFile(dos / "STUB.EXE", mkpackage_test::FakeStub());
  WriteFile(dos / "LHA.EXE", mkpackage_test::FakeArchiver());
  const fs::path dosPackage =
      BuildPackage(dos, {"--default-dir", "C:\\ZAM", "--stub", (dos / "STUB.EXE").string(),
                         "--archiver", (dos / "LHA.EXE").string()});
  ASSERT_EQ(Mkpackage({"screens", hostPackage.string(), "-o", (host / "shots").string()}).status,
            0);
  const RunResult run = Mkpackage({"screens", dosPackage.string(), "-o", (dos / "shots").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("its archiver is a DOS program; "), std::string::npos) << run.out;
  const std::vector<std::string> names = Names(host / "shots");
  ASSERT_EQ(Names(dos / "shots"), names);
  // Welcome, create, unpacking and done. The fixed count keeps the comparison below from passing
  // on two empty lists.
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& name : names)
    EXPECT_TRUE(screens_test::ReadPng(host / "shots" / name).pixels ==
                screens_test::ReadPng(dos / "shots" / name).pixels)
        << name;
}

TEST(Screens, ALongReadmeIsPicturedForItsFirstTwentyPages) {
  TempDir dir;
  WriteFile(dir / "LONG.TXT", ReadmeOf(1000));
  const fs::path package = BuildPackage(dir, {"--default-dir", "C:\\ZAM", "--readme", "LONG.TXT"});
  const RunResult run = Mkpackage({"screens", package.string(), "-o", (dir / "shots").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the read-me goes on; only its first 20 pages are pictured"),
            std::string::npos)
      << run.out;
  const std::vector<std::string> names = Names(dir / "shots");
  // Three screens before the read-me, 20 pages of it and the closing window. The index of a name
  // is its number less one, so names[22] is picture 23. The leading number also keeps page 10
  // behind page 2, which the page numbers alone would not do in a sorted list.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[3], "04-readme-1.png");
  EXPECT_EQ(names[22], "23-readme-20.png");
  EXPECT_EQ(names[23], "24-done.png");
  EXPECT_TRUE(Shows(dir / "shots" / names[22], 3, "Read-me line 400 "))
      << Row(dir / "shots" / names[22], 3);
}

TEST(Screens, PicturesOfAnEarlierRunGoOtherFilesStay) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, {"--default-dir", "C:\\ZAM"});
  // This run makes four pictures, so 09-readme-7.png can only be a leftover and has to go.
  // 10-mine.png has the number and the extension but not the name of a screen: it must stay, which
  // shows that the removal goes by the whole form of the name.
  for (const char* name : {"01-welcome.png", "09-readme-7.png", "notes.txt", "10-mine.png"})
    WriteFile(dir / "shots" / name, "earlier");
  ASSERT_EQ(Mkpackage({"screens", package.string(), "-o", (dir / "shots").string()}).status, 0);
  const std::vector<std::string> want = {"01-welcome.png", "02-create.png", "03-unpacking.png",
                                         "04-done.png",    "10-mine.png",   "notes.txt"};
  EXPECT_EQ(Names(dir / "shots"), want);
  // The name is the same in both runs, so only the contents show that the picture was made again.
  EXPECT_NE(mkpackage_test::ReadFile(dir / "shots" / "01-welcome.png"), "earlier");
}

TEST(Screens, AScreenOffTheMainPathIsPicturedLastAndTheCommandFails) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, {"--default-dir", "C:\\ZAM"});
  // Damaged compressed data: the archiver fails on the entry, and the installer does not reach
  // its closing window.
  const auto inspected = mkpackage_test::ParseInspect(Mkpackage({"inspect", package.string()}).out);
  ASSERT_EQ(inspected.segments.count("archive"), 1u);
  const auto [offset, length] = inspected.segments.at("archive");
  std::string bytes = mkpackage_test::ReadFile(package);
  // Flips bits in 40 bytes from the middle of the archive segment on; for a length of 200 these
  // are its bytes 100 to 139. XOR with a nonzero value changes each byte it touches, and the file
  // keeps its size, so the segment offsets still hold.
  for (uint64_t i = offset + length / 2; i < offset + length / 2 + 40; ++i) bytes[i] ^= 0x55;
  WriteFile(package, bytes);
  const RunResult run = Mkpackage({"screens", package.string(), "-o", (dir / "shots").string()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("the installer left the main path at the screen pictured last"),
            std::string::npos)
      << run.err;
  // The pictures are written although the command fails, so the reader can see where the installer
  // stopped.
  const std::vector<std::string> names = Names(dir / "shots");
  ASSERT_FALSE(names.empty());
  // The first two characters, the number, are cut off: the check is that the message screen comes
  // last, not how many screens came before it.
  EXPECT_EQ(names.back().substr(2), "-message.png");
  EXPECT_EQ(names.front(), "01-welcome.png");
}

TEST(Screens, RefusalsNameWhatIsWrongAndWriteNothing) {
  TempDir dir;
  const fs::path package = BuildPackage(dir, {"--default-dir", "C:\\ZAM"});
  WriteFile(dir / "NOTAPKG.EXE", "MZ and nothing of a package");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // 1 when a file named on the command line cannot be used, 2 when the command line itself is
    // wrong; the latter comes with the usage text.
    int status;
    std::string message;
  };
  // Shared by the cases and not created here, so its mere existence after a run means that a
  // refused command wrote something.
  const std::string shots = (dir / "shots").string();
  const Case cases[] = {
      {"no font",
       {"screens", package.string(), "-o", shots, "--font", "/no/such/font.psf.gz"},
       1,
       "/no/such/font.psf.gz: cannot be read"},
      {"not a package",
       {"screens", (dir / "NOTAPKG.EXE").string(), "-o", shots},
       1,
       "not a package the installer can run"},
      {"no package file",
       {"screens", (dir / "NONE.EXE").string(), "-o", shots},
       1,
       "NONE.EXE: cannot be read"},
      {"no output", {"screens", package.string()}, 2, "usage: mkpackage screens PACKAGE -o DIR"},
      {"--help among others",
       {"screens", package.string(), "--help"},
       2,
       "usage: mkpackage screens"},
      {"two packages",
       {"screens", package.string(), package.string(), "-o", shots},
       2,
       "usage: mkpackage screens"},
      {"unknown option",
       {"screens", package.string(), "-o", shots, "--fast"},
       2,
       "usage: mkpackage screens"},
  };
  for (const Case& c : cases) {
    const RunResult run = Mkpackage(c.args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    // Holds for the unreadable font too, where the package itself is good: the font has to be read
    // before the output directory is made.
    EXPECT_FALSE(fs::exists(shots)) << c.name;
  }
}

}  // namespace
