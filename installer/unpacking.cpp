// Unpacking: the listing read twice; the archive's directories created below the target,
// shorter ones first; one archiver run per entry in its own directory; then the temporary
// files and the empty-directory markers removed.
#include <algorithm>
#include <string>
#include <vector>

#include "installer/archiver.h"
#include "installer/listing.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "installer/validation.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

constexpr char kListing[] = "~FILES.LST";

// What pass 1 learns and pass 2 uses.
struct ArchiveLayout {
  std::vector<std::string> targetDirs;  // in creation order
  int16_t rootCut = -1;
  int entries = 0;
};

std::string Backslashed(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// Inside the target drive: the directory, or the root for a bare drive.
bool ChangeInto(const std::string& dir) {
  return platform::ChangeDirectory(dir.size() > 3 ? dir : std::string("\\"));
}

// Pass 1. Names that are not safe take no part: no directory of theirs is created.
ListingLine CollectLayout(ArchiveLayout& archive) {
  platform::File listing = -1;
  if (!platform::Open(kListing, platform::Access::kRead, listing)) return ListingLine::kFailed;
  std::vector<std::string> dirs;
  std::string seenKeys;
  bool topLevel = false;
  ListingLine line = FirstListingName(listing);
  for (; line == ListingLine::kName; line = NextListingName(listing)) {
    ++archive.entries;
    if (!SafeEntryName(CurrentLine)) continue;
    if (CurrentLine.find('/') == std::string::npos)
      topLevel = true;
    else
      CollectDirectory(CurrentLine, dirs, seenKeys);
  }
  platform::CloseAll();
  const std::vector<std::string> sorted = SortByLength(dirs);
  archive.rootCut = FindRootCut(sorted, topLevel);
  for (const std::string& dir : sorted) {
    const std::string path = Backslashed(dir);
    archive.targetDirs.push_back(MapBelowTarget(path.substr(0, path.size() - 1), archive.rootCut));
  }
  return line;
}

// A directory whose parent holds no file of its own has no entry for that parent, so every
// level of each directory is created; the levels that exist fail and are passed over.
void CreateArchiveDirs(const ArchiveLayout& archive) {
  HandlerInForce = Handler::kSkip;
  if (platform::ChangeDirectory("\\"))
    for (const std::string& dir : archive.targetDirs)
      if (dir.size() > 3)
        for (const std::string& level : DirectoryLevels(dir))
          if (!platform::MakeDirectory(level)) Failed();
  HandlerInForce = Handler::kDiskError;
}

void UnpackingWindow() {
  platform::SetCursorPos(14, 11);
  platform::ShowCursor(false);
  DrawFrame(13, 5, 15, 75, AlertAttr);
  Blank(14, 10, 60, FieldAttr);
  PrintAt(14, 11, "Unpacking:", BodyAttr);
}

void ReportUnsafe() {
  ++UnsafeEntries;
  OpenMessageBox();
  ShowMessageLine("- Unsafe name: not installed -");
  Beep();
  WaitTicks(40);
  CloseMessageBox();
}

// A drive with less room than an operation needed is full, whatever the operation or the
// archiver, which says only that it failed, made of it.
bool TargetFull(int32_t needed) {
  return FreeDiskBytes(UpperChar(TargetPath[0]) - 64) <= needed;
}

// The archiver's word, and the file it should have written, of the size the listing gives.
bool Installed(const std::string& file, int32_t size) {
  int32_t length = 0;
  return platform::ChildExit() == 0 && platform::FileLength(file, length) &&
         (size < 0 || length == size);
}

// Pass 2: one archiver run per entry, in the entry's own target directory.
Step ExtractEntries(const ArchiveLayout& archive, ListingLine& end) {
  platform::File listing = -1;
  if (!EnterDirectory(TargetPath) || !platform::Open(kListing, platform::Access::kRead, listing))
    return Failed();
  UnsafeEntries = 0;
  for (end = FirstListingName(listing); end == ListingLine::kName; end = ReadNameLine(listing)) {
    const bool safe = SafeEntryName(CurrentLine);
    const std::string name = Backslashed(CurrentLine);
    const size_t slash = name.rfind('\\');
    const std::string dir = MapBelowTarget(
        slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash),
        archive.rootCut);
    const std::string file = name.substr(slash == std::string::npos ? 0 : slash + 1);
    int32_t size = -1;
    if ((end = ReadStatistics(listing, size)) != ListingLine::kName) break;
    Blank(14, 21, 50, FieldAttr);
    PrintAt(14, 21, (dir + "\\" + file).substr(0, 50), FieldAttr);
    if (!safe) {
      ReportUnsafe();
      continue;
    }
    if (!ChangeInto(dir)) {
      if (TargetFull(0)) platform::SetError(platform::kDiskFull);
      return Failed();
    }
    if (!RunArchiver(ExtractCommand(name))) return Failed();
    if (!Installed(file, size)) {
      NotInstalled = file;
      platform::SetError(TargetFull(size) ? int16_t{platform::kDiskFull} : kEntryNotInstalled);
      return Failed();
    }
  }
  if (end == ListingLine::kFailed) return Failed();
  return Step::kCompletion;
}

// After a whole listing every temporary and marker must be there to be deleted; after one that
// ended early the markers whose entries were never reached are passed over.
Step CleanUp(bool whole) {
  platform::CloseAll();
  if (!EnterDirectory(TargetPath) || !RemoveTemporaries(whole)) return Failed();
  return Step::kGoOn;
}

// An archive without entries, or a listing that stopped before its closing line.
Step ListingNotice(ListingLine end, int entries) {
  if (end == ListingLine::kClosed && entries > 0) return Step::kCompletion;
  const bool empty = end != ListingLine::kEnded;
  OpenMessageBox();
  ShowMessageLine(empty ? "The archive holds no files to install !"
                        : "Archive listing incomplete - not all installed !");
  Beep();
  FlushKeyboard();
  WaitKey();
  CloseMessageBox();
  return empty ? Step::kCompletion : Step::kTargetPrompt;
}

}  // namespace

Step UnpackArchive() {
  // The listing has just been written (no child has run since): an archiver that failed while
  // it listed may have written a closing line all the same, but the listing is not to be trusted
  // as whole.
  const bool listingFailed = platform::ChildExit() != 0;
  ArchiveLayout archive;
  const ListingLine collected = CollectLayout(archive);
  if (collected == ListingLine::kFailed) return Failed();
  CreateArchiveDirs(archive);
  UnpackingWindow();
  ListingLine end = collected;
  const Step extracted = ExtractEntries(archive, end);
  if (extracted != Step::kCompletion) return extracted;
  if (listingFailed && end == ListingLine::kClosed) end = ListingLine::kEnded;
  const Step cleaned = CleanUp(end == ListingLine::kClosed);
  if (cleaned != Step::kGoOn) return cleaned;
  return ListingNotice(end, archive.entries);
}
