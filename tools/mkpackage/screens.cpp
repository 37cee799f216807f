// mkpackage screens: the package's installer run on the headless platform along the main path
// (the proposed target accepted, the directory created, the read-me paged through, the closing
// window reached), with a picture of each screen the user meets on the way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "installer/patch_record.h"
#include "installer/steps.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/scratch_drive.h"
#include "tools/mkpackage/settings.h"
#include "tools/mkpackage/vga_picture.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

constexpr char kUsage[] = "usage: mkpackage screens PACKAGE -o DIR [--font FILE]";
constexpr char kHelp[] =
    "Runs the package's installer on a throwaway drive C along the main path (the proposed\n"
    "target accepted, the directory created, the read-me paged through, the closing window\n"
    "left) and writes a PNG picture of each screen into DIR, numbered in order:\n"
    "NN-welcome (NN-drive for a drive-only package), NN-create, NN-unpacking, NN-readme\n"
    "(NN-readme-1, ... for several pages, at most 20), NN-done; NN-message for a screen off\n"
    "the main path, which makes the command fail. Earlier pictures of these names go first.\n"
    "  --font FILE   the 8x16 PSF font (default /usr/share/consolefonts/default8x16.psf.gz,\n"
    "                from Debian's console-data)\n";
// A read-me longer than this many pages is pictured only as far.
constexpr int kMaxReadmePages = 20;
// The child's status when the installer showed a screen off the main path.
constexpr int kOffPath = 200;
// The child's status when a picture could not be written (the message is on standard error).
constexpr int kWriteFailed = 201;

struct ScreensArgs {
  std::string package, output, font = kVgaFontPath;
};

std::optional<ScreensArgs> Parse(const std::vector<std::string>& args) {
  ScreensArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool valued = (args[i] == "-o" || args[i] == "--font") && i + 1 < args.size();
    if (valued && args[i] == "-o") {
      parsed.output = args[++i];
    } else if (valued) {
      parsed.font = args[++i];
    } else if (parsed.package.empty() && !args[i].empty() && args[i][0] != '-') {
      parsed.package = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.package.empty() || parsed.output.empty()) return std::nullopt;
  return parsed;
}

bool RowHas(int row, const char* text) {
  return headless::RowText(row).find(text) != std::string::npos;
}

bool AnyRowHas(const char* text) {
  for (int row = 1; row <= platform::kRows; ++row)
    if (RowHas(row, text)) return true;
  return false;
}

using Screen = std::vector<uint8_t>;

Screen CurrentScreen() {
  return Screen(platform::VideoMemory(), platform::VideoMemory() + platform::kVideoBytes);
}

// Runs in the child that RunIsolated starts: it answers every key wait along the main path and
// writes each new screen as NN-name.png.
class Driver {
 public:
  Driver(const VgaFont& font, fs::path dir, bool driveOnly)
      : font_(font), dir_(std::move(dir)), driveOnly_(driveOnly) {}

  void operator()(headless::Moment moment, std::string_view line) {
    if (moment == headless::Moment::kCommand) {
      // One archiver run per entry: the screen while the entries are unpacked.
      if (line.find("~lha e ") != std::string_view::npos) unpacking_.push_back(CurrentScreen());
      return;
    }
    if (!unpacking_.empty()) {
      Write(unpacking_[unpacking_.size() / 2], "unpacking");
      unpacking_.clear();
    }
    if (waits_++ == 0) return Answer(driveOnly_ ? "drive" : "welcome", headless::kEnter);
    if (AnyRowHas("Create? (y/n)")) return Answer("create", headless::Ascii('y'));
    if (RowHas(2, "Read me") && RowHas(25, "F10=Print")) return Readme();
    if (AnyRowHas(" IS NOW INSTALLED")) return Answer("done", headless::kEsc);
    Write(CurrentScreen(), "message");
    platform::Exit(kOffPath);
  }

 private:
  void Answer(const char* name, uint16_t key) {
    Write(CurrentScreen(), name);
    headless::PushKey(key);
  }

  // PgDn until the page no longer changes, then Esc.
  void Readme() {
    const Screen screen = CurrentScreen();
    if (screen == lastPage_ || pages_ == kMaxReadmePages) {
      if (pages_ == kMaxReadmePages && screen != lastPage_)
        std::printf("  (the read-me goes on; only its first %d pages are pictured)\n",
                    kMaxReadmePages);
      std::fflush(stdout);  // the child ends with _exit
      if (pages_ == 1) Rename(last_, "readme");
      headless::PushKey(headless::kEsc);
      return;
    }
    lastPage_ = screen;
    Write(screen, ("readme-" + std::to_string(++pages_)).c_str());
    headless::PushKey(headless::kPgDn);
  }

  // A failure here is inside the installer's run, in the child: it ends the child, never
  // unwinds into the code that started it.
  void Write(const Screen& screen, const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "%02d-%s.png", ++written_, name);
    try {
      WritePicture(dir_ / file, RenderScreen(screen.data(), font_, headless::Recorded().blink));
    } catch (const Failure& failure) {
      std::fprintf(stderr, "mkpackage: %s\n", failure.what());
      platform::Exit(kWriteFailed);
    }
    last_ = dir_ / file;
  }

  // A read-me of one page is simply "readme".
  static void Rename(const fs::path& from, const char* name) {
    fs::path to = from;
    to.replace_filename(from.filename().string().substr(0, 3) + name + ".png");
    std::error_code error;
    fs::rename(from, to, error);
    (void)error;  // the picture then keeps its first name
  }

  const VgaFont& font_;
  fs::path dir_, last_;
  bool driveOnly_;
  int waits_ = 0, written_ = 0, pages_ = 0;
  std::vector<Screen> unpacking_;
  Screen lastPage_;
};

// The pictures this command writes, in order.
std::vector<fs::path> Pictures(const fs::path& dir) {
  static const std::regex kOurs(
      "[0-9][0-9]-(welcome|drive|create|unpacking|readme|readme-[0-9]+|done|message)\\.png");
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (std::regex_match(entry.path().filename().string(), kOurs)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// The installer reads its package's name and its own length from the patch record, as the
// builder fills it in.
void PatchRecordFor(const PackageView& view) {
  for (int i = 0; i < layout::kPatchNameLength; ++i)
    PatchRecord[layout::kPatchNameOffset + i] = static_cast<uint8_t>(
        i < static_cast<int>(view.packageName.size()) ? view.packageName[i] : ' ');
  for (int i = 0; i < 4; ++i)
    PatchRecord[layout::kPatchLengthOffset + i] = static_cast<uint8_t>(view.stubLength >> (8 * i));
}

std::string DriveMap(ScratchDrive& drive, const Record& record) {
  std::string map = "C=" + drive.Root().string();
  const std::string target = IsNoChoice(record.defaultDir) ? record.basePath : record.defaultDir;
  const char letter = target.size() >= 2 && target[1] == ':' ? target[0] : 'C';
  if (letter >= 'D' && letter <= 'Z')
    map += std::string(";") + letter + "=" + drive.Sibling(letter).string();
  return map;
}

}  // namespace

int Screens(const std::vector<std::string>& args, const std::string& toolPath) {
  if (args.size() == 1 && args[0] == "--help") {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  const std::optional<ScreensArgs> parsed = Parse(args);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  const VgaFont font = LoadVgaFont(parsed->font);
  const PackageView view = OpenPackage(parsed->package);
  fs::path archiver;
  if (DosArchiver(InputFile(parsed->package), view)) {
    std::error_code error;
    archiver = fs::canonical(toolPath, error).parent_path() / "lzh";
    std::printf("%s: its archiver is a DOS program; %s unpacks in its place\n",
                parsed->package.c_str(), archiver.c_str());
  }
  std::error_code error;
  fs::create_directories(parsed->output, error);
  if (error) throw Failure(parsed->output + ": cannot be created (" + error.message() + ")");
  // Pictures of an earlier run would mix with this one's.
  for (const fs::path& earlier : Pictures(parsed->output)) fs::remove(earlier, error);

  // Setting the drive map moves the process to drive C.
  const fs::path output = fs::absolute(parsed->output);
  ScratchDrive drive;
  PlacePackage(parsed->package, view, drive.Root(), archiver);
  headless::Reset();
  headless::SetDrives(DriveMap(drive, view.record));
  PatchRecordFor(view);
  headless::SetWatcher(Driver(font, output, IsNoChoice(view.record.defaultDir)));
  std::printf("%s: the screens along the main path\n", parsed->package.c_str());
  std::fflush(stdout);
  const headless::RunResult run = headless::RunIsolated([] { RunInstaller(); }, 600);
  std::fputs(run.errorOutput.c_str(), stderr);
  for (const fs::path& picture : Pictures(output)) std::printf("  %s\n", picture.c_str());
  if (run.status == kWriteFailed) return 1;
  if (run.status == kOffPath)
    throw Failure("the installer left the main path at the screen pictured last");
  if (run.status != 0)
    throw Failure("the installer ended with status " + std::to_string(run.status) +
                  " before its closing window");
  return 0;
}

}  // namespace mkpackage
