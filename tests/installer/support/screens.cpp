/*
 * Reads the screens of a run and holds the fixture that produces them. Row and Attr turn positions
 * counted from 1 into offsets in a snapshot's strings; Shows compares text and colour through
 * them, and the centred and frame checks go through Shows. In the fixture, SetUp prepares the
 * machine, the test then adjusts package_ and pushes keys, and Run places the package and starts
 * the installer.
 */
#include "tests/installer/support/screens.h"

#include <sstream>

#include "screen/text.h"

namespace testing_pkg {

std::string Row(const headless::Snapshot& screen, int row) {
  // Each row takes 80 characters and a separator, so row 2 starts at offset 81.
  return screen.text.substr(static_cast<size_t>(row - 1) * 81, 80);
}

int Attr(const headless::Snapshot& screen, int row, int col) {
  // A cell takes two hex digits and a row 160 of them plus a separator: row 2, column 3 is at 161
  // + 4 = 165.
  return std::stoi(screen.attrs.substr(static_cast<size_t>(row - 1) * 161 + (col - 1) * 2, 2),
                   nullptr, 16);
}

headless::Snapshot Final(const headless::RunResult& run) {
  return {run.text, run.attrs, 0};
}

testing::AssertionResult Shows(const headless::Snapshot& screen, int row, int col,
                               std::string_view text, int attr) {
  // Text that would run past column 80 is compared with a shorter piece and so fails.
  const std::string shown = Row(screen, row).substr(static_cast<size_t>(col - 1), text.size());
  if (shown != text)
    return testing::AssertionFailure()
           << "row " << row << " col " << col << ": \"" << shown << "\" instead of \"" << text
           << "\"\n  row: \"" << Row(screen, row) << "\"";
  // A negative attr skips this loop, so only the characters count.
  for (size_t i = 0; attr >= 0 && i < text.size(); ++i)
    if (Attr(screen, row, col + static_cast<int>(i)) != attr)
      return testing::AssertionFailure()
             << "row " << row << " col " << col + i << ": attribute " << std::hex
             << Attr(screen, row, col + static_cast<int>(i)) << " instead of " << attr;
  return testing::AssertionSuccess();
}

testing::AssertionResult ShowsRounded(const headless::Snapshot& screen, int row,
                                      std::string_view text, int attr) {
  return Shows(screen, row, CentreRounded(static_cast<int>(text.size())), text, attr);
}

testing::AssertionResult ShowsTruncated(const headless::Snapshot& screen, int row,
                                        std::string_view text, int attr) {
  return Shows(screen, row, CentreTruncated(static_cast<int>(text.size())), text, attr);
}

testing::AssertionResult FrameAt(const headless::Snapshot& screen, int top, int left, int bottom,
                                 int right, int attr) {
  // right must be greater than left; columns 5 and 75 leave 69 cells between the corners.
  const size_t inner = static_cast<size_t>(right - left - 1);
  const std::string edge(inner, '\xCD');
  auto result = Shows(screen, top, left, "\xC9" + edge + "\xBB", attr);
  if (result) result = Shows(screen, bottom, left, "\xC8" + edge + "\xBC", attr);
  // The loop stops at the first mismatch, so the result names that cell. The inside of the frame
  // is not checked.
  for (int row = top + 1; result && row < bottom; ++row) {
    result = Shows(screen, row, left, "\xBA", attr);
    if (result) result = Shows(screen, row, right, "\xBA", attr);
  }
  return result;
}

// The run needs at least one snapshot. With three the second is returned, with one that one. The
// reference points into run, which must outlive it.
const headless::Snapshot& LastWait(const headless::RunResult& run) {
  // The final snapshot is the one taken at the exit.
  return run.snapshots.size() > 1 ? run.snapshots[run.snapshots.size() - 2] : run.snapshots.back();
}

const headless::Snapshot* Find(const headless::RunResult& run, std::string_view text) {
  // The search covers the whole screen text at once, but a phrase broken over two rows is not
  // found. The pointer is valid only as long as run is.
  for (const headless::Snapshot& s : run.snapshots)
    if (s.text.find(text) != std::string::npos) return &s;
  return nullptr;
}

testing::AssertionResult Cleared(const headless::Snapshot& screen, int attr) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (Row(screen, row)[col - 1] != ' ' || Attr(screen, row, col) != attr)
        return testing::AssertionFailure()
               << "cell " << row << "," << col << " holds '" << Row(screen, row)[col - 1] << "' in "
               << std::hex << Attr(screen, row, col);
  return testing::AssertionSuccess();
}

// Tests with several cases call this again between runs. It leaves the files on the drive,
// package_ and place_ as they are.
void InstallerRun::SetUp() {
  headless::Reset();
  headless::SetDrives("C=" + drive_.path);
}

headless::RunResult InstallerRun::Run() {
  // With place_ false the test has to write the file and patch the record itself.
  if (place_) PlacePackage(drive_.path, package_);
  return RunInstaller();
}

// Must be called before Run, which writes package_ to the drive. The script reads the listing file
// only when it runs.
void InstallerRun::UseFakeArchiver(const std::vector<std::string>& names) {
  WriteFile(scratch_ / "listing", Listing(names));
  package_.archiver = FakeArchiver(scratch_ / "listing", scratch_ / "log");
}

std::vector<std::string> InstallerRun::ArchiverLog() const {
  std::vector<std::string> lines;
  // If the archiver never ran there is no log, and the result is empty.
  std::istringstream in(ReadFile(scratch_ / "log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_pkg
