// Completion: the read-me, the repainted screen and either the closing window or the start
// window, and the start of the installed program in place of the installer.
#include <string>

#include "installer/credit.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/readme.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

// Draws what both closing windows share and leaves rows 11 and 13 to the caller. Row 14 is used
// only when entries were left out, between the caller's last line and the frame's bottom row.
void WindowHead() {
  DrawFrame(7, 5, 15, 75, WindowAttr);
  PrintTruncated(9, UpperCase(ProductName) + " IS NOW INSTALLED", TitleAttr);
  if (UnsafeEntries > 0)
    PrintTruncated(14, "Left out: " + Decimal(UnsafeEntries) + " archive entries with unsafe names",
                   WindowAttr);
}

Step ClosingWindow() {
  WindowHead();
  const std::string hint = TrimRight(StartHint);
  const std::string upper = UpperCase(hint);
  // The comparison uses the upper-case copy, so "n/a" also suppresses the line, while the hint is
  // printed in its own spelling.
  if (!upper.empty() && upper != "N/A")
    PrintTruncated(11, "To start type \"" + hint + "\"", WindowAttr);
  PrintTruncated(13, "Press any key to exit install.", WindowAttr);
  FlushKeyboard();
  WaitKey();
  return Step::kRestoreAndExit;
}

Step StartWindow() {
  WindowHead();
  PrintTruncated(11, "Press return to start " + ProductName, WindowAttr);
  PrintTruncated(13, "Press Esc for DOS - The start command is \"" + UpperCase(StartCommand) + "\"",
                 WindowAttr);
  FlushKeyboard();
  for (;;) {
    const uint16_t key = WaitKey() & 0xFF;
    if (key == 13) return Step::kStartProgram;
    if (key == 27) return Step::kRestoreAndExit;
  }
}

}  // namespace

Step Completion() {
  // The read-me is named below without a path, so the target must be the current directory first.
  if (!EnterDirectory(TargetPath)) return Failed();
  if (ReadmePresent == 1 && !ShowReadMe("READTHIS.INS", 1)) return Failed();
  Blank(1, 1, platform::kRows * platform::kColumns, BodyAttr);
  Blank(1, 1, platform::kColumns, BarAttr);
  PrintRounded(1, "- " + ScreenTitle + " -", BarAttr);
  Blank(25, 1, platform::kColumns, BarAttr);
  PrintAt(25, 1, kArchiverCredit, BarAttr);
  platform::SetCursorPos(1, 1);
  platform::ShowCursor(false);
  // Set before either window waits for a key, so leaving with Esc already reports success; a start
  // that fails for good ends with kExitFailed instead.
  ExitCode = kExitInstalled;
  if (UpperCase(StartCommand) == "NO START") return ClosingWindow();
  return StartWindow();
}

Step StartInstalledProgram() {
  ClearToSavedColours();
  // Must be in force before the start is tried: Failed() then reaches StartCommandReport, which
  // asks for one more try with ".COM" appended.
  HandlerInForce = Handler::kStartCommand;
  if (!platform::StartProgram(StartCommand)) return Failed();
  return Step::kRestoreAndExit;
}
