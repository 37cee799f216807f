// Start-up: the display kind, the screen, the colours to restore at the end, the free-memory
// check, and the package file opened by its bare name in the current directory.
#include <string>

#include "installer/patch_record.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

constexpr int32_t kMemoryNeeded = 250000;

Step MemoryMessage(int32_t freeBytes) {
  const int32_t shortfall = (kMemoryNeeded - freeBytes) / 1000;
  Beep();
  DrawFrame(10, 10, 16, 70, AlertAttr);
  PrintRounded(12, "Insufficient memory to unpack files !", AlertAttr);
  PrintRounded(14, "Please free up at least " + Decimal(shortfall) + "K and try again.", AlertAttr);
  FlushKeyboard();
  WaitKey();
  return EndWith(kExitFailed);
}

// Two lines in the window of the own-directory message, then the same pause.
Step StartMessage(std::string_view first, std::string_view second) {
  DrawFrame(10, 4, 13, 74, WindowAttr);
  PrintTruncated(11, first, WindowAttr);
  PrintTruncated(12, second, WindowAttr);
  Beep();
  WaitTicks(80);
  return EndWith(kExitFailed);
}

}  // namespace

void Beep() {
  platform::Tone(900, 1);
}

Step EndWith(int status) {
  ExitCode = status;
  return Step::kRestoreAndExit;
}

bool EnterDirectory(const std::string& path) {
  return platform::SelectDrive(path[0]) &&
         platform::ChangeDirectory(path.size() <= 3 ? std::string("\\") : path);
}

void ClearToSavedColours() {
  Blank(1, 1, platform::kRows * platform::kColumns,
        (SavedForeground + 16 * SavedBackground) & 0xFF);
  platform::SetCursorPos(1, 1);
  platform::ShowCursor(true);
}

Step StartUp() {
  const bool colour = (platform::EquipmentWord() & 0x30) == 0x20;
  SchemeName = ChooseText(colour ? -1 : 0, "COLOR", "MONO");
  // The user's colours are taken before the mode set, which clears the screen to grey on
  // black and would leave nothing of them to read back.
  const uint8_t attr = platform::VideoMemory()[1];
  SavedForeground = attr % 16;
  SavedBackground = attr / 16;
  platform::SetTextMode();
  SetBlinking(1);
  platform::SetCursorPos(1, 1);
  platform::ShowCursor(false);
  ColourMode = 2;
  SetColourScheme(SchemeName);  // the built-in set: no file is read

  int32_t freeBytes = platform::FreeMemory();
  if (freeBytes < 0) freeBytes = 0;
  if (freeBytes < kMemoryNeeded) return MemoryMessage(freeBytes);

  ProgressPhase = 1;
  if (!ReadPatchRecord())
    return StartMessage("This is the bare installer stub, not a package !",
                        "Build a package with mkpackage to install a product.");

  if (!platform::Open(PackageFileName, platform::Access::kBinary, PackageFile)) return Failed();
  int32_t length = 0;
  if (!platform::Length(PackageFile, length)) return Failed();
  if (length == 0) {
    // The open has just created the file: the program was started from elsewhere or renamed.
    platform::CloseAll();
    if (!platform::Delete(PackageFileName)) return Failed();
    return StartMessage(PackageFileName + " must be started from its own directory !",
                        PackageFileName + " must not be given another file name    !");
  }
  return Step::kReadConfiguration;
}

void RestoreAndExit() {
  ClearToSavedColours();
  platform::CloseAll();
  platform::Exit(ExitCode);
}
