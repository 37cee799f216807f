// The README's pictures of the sample package (examples/demo/screens) are the screens the
// current code shows: made again the way `./run screens` makes them, and compared pixel by
// pixel with the committed files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/mkpackage/helpers.h"
#include "tests/tools/screens/picture_reader.h"
#include "tools/mkpackage/text.h"
#include "tools/mkpackage/vga_font.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Pictures(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Text(const std::vector<uint8_t>& pixels, const mkpackage::VgaFont& font, int row) {
  return mkpackage::Utf8FromCp437(screens_test::ReadText(pixels, font, row));
}

bool SameCell(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int row, int col) {
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = (col - 1) * 9; x < col * 9; ++x)
      if (a[static_cast<size_t>(y) * 720 + x] != b[static_cast<size_t>(y) * 720 + x]) return false;
  return true;
}

// The two cells of the extraction's progress frames: which frame stands there depends on how
// many 10,000-byte blocks the package's segments took to copy, and so on the size of the
// archiver it carries, which changes with the compiler and with every change to lzh. Any frame
// in the same colours is the same screen.
bool ProgressFrames(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                    const mkpackage::VgaFont& font, int row, int col) {
  if (row != 18 || (col != 30 && col != 49)) return false;
  const screens_test::Cell a = screens_test::ReadCell(want, font, row, col);
  const screens_test::Cell b = screens_test::ReadCell(got, font, row, col);
  auto frame = [](int c) { return c == '-' || c == '=' || c == 0xF0; };
  return frame(a.character) && frame(b.character) && a.foreground == b.foreground &&
         a.background == b.background;
}

TEST(ReadmePictures, TheCommittedPicturesAreTheScreensOfTheCurrentCode) {
  const fs::path committed = fs::path(ZP_SOURCE_DIR) / "examples" / "demo" / "screens";
  mkpackage_test::TempDir dir;
  const mkpackage_test::RunResult made = mkpackage_test::RunProgram(
      (fs::path(ZP_SOURCE_DIR) / "examples" / "demo" / "make-screens.sh").string(),
      {ZP_BIN_DIR, (dir / "screens").string()});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::vector<std::string> names = Pictures(committed);
  ASSERT_EQ(Pictures(dir / "screens"), names)
      << "the screens along the main path changed: ./run screens makes the pictures again";
  ASSERT_FALSE(names.empty());
  const mkpackage::VgaFont font = mkpackage::LoadVgaFont(mkpackage::kVgaFontPath);
  for (const std::string& name : names) {
    const screens_test::Decoded want = screens_test::ReadPng(committed / name);
    const screens_test::Decoded got = screens_test::ReadPng(dir / "screens" / name);
    ASSERT_EQ(want.pixels.size(), 720u * 400u) << name;
    ASSERT_EQ(got.pixels.size(), 720u * 400u) << name;
    for (int row = 1; row <= 25; ++row) {
      std::string columns;
      for (int col = 1; col <= 80; ++col)
        if (!SameCell(want.pixels, got.pixels, row, col) &&
            !ProgressFrames(want.pixels, got.pixels, font, row, col))
          columns += " " + std::to_string(col);
      EXPECT_EQ(columns, "") << name << ": row " << row
                             << " differs from the committed picture in the columns above; it "
                                "read\n  \""
                             << Text(want.pixels, font, row) << "\"\nand now reads\n  \""
                             << Text(got.pixels, font, row)
                             << "\"\n./run screens makes the pictures again";
    }
    // Small enough to keep in the repository.
    EXPECT_LT(fs::file_size(committed / name), 10000u) << name;
  }
}

}  // namespace
