// The welcome screen and the two forms of the target input: the path field, and in drive-only
// mode the drive letter prompt with its probe of each letter typed.
#include <string>

#include "installer/credit.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/editor.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

constexpr int kFieldWidth = 26;

}  // namespace

bool CreditShown() {
  constexpr int kLength = sizeof(kPackageCredit) - 1;
  // Fixed when the program is compiled, so that a credit changed in the file no longer fits.
  constexpr uint16_t kExpected = CreditCheck(kPackageCredit);
  const uint8_t* row = platform::VideoMemory() + (platform::kRows - 1) * platform::kColumns * 2;
  uint16_t check = 0x5A50;
  for (int i = 0; i < kLength; ++i) check = static_cast<uint16_t>(check * 31 + row[2 * i]);
  return check == kExpected;
}

Step WelcomeScreen() {
  Blank(1, 1, platform::kRows * platform::kColumns, BodyAttr);
  Blank(25, 1, platform::kColumns, BarAttr);
  Blank(1, 1, platform::kColumns, BarAttr);
  PrintRounded(1, "- " + ScreenTitle + " -", BarAttr);
  PrintAt(25, 1, kPackageCredit, BarAttr);
  if (!CreditShown()) return EndWith(kExitFailed);
  DrawFrame(4, 5, 20, 75, WindowAttr);
  PrintRounded(6, UpperCase(ProductName) + " INSTALLATION PROGRAM", TitleAttr);
  if (DriveOnly != 0) {
    PrintRounded(8, "Press return to install  to C:" + DefaultDir, WindowAttr);
    PrintAt(10, 12, "To install to a different hard drive enter the drive letter", WindowAttr);
  } else {
    PrintRounded(8, "Press return to install to " + DefaultDir, WindowAttr);
    PrintAt(10, 12, "To install to a different directory enter the path below", WindowAttr);
  }
  PrintAt(11, 12, "then press return", WindowAttr);
  return Step::kTargetPrompt;
}

Step TargetPrompt() {
  if (DriveOnly != 0) return Step::kDrivePromptSetUp;
  DrawFrame(13, 25, 15, 55, AlertAttr);
  TargetPath = PadRight(TargetPath.empty() ? DefaultDir : TargetPath, kFieldWidth);
  for (;;) {
    Blank(18, 20, 50, WindowAttr);
    int row = 14, col = 28;
    EditField(row, col, FieldAttr, TargetPath, "", "");
    if (LastKey.size() != 1) continue;  // extended keys hand the field back
    if (LastKey[0] == 27) return EndWith(kExitLeft);
    if (LastKey[0] == 13) break;
  }
  TargetPath = Trim(TargetPath);
  TargetDrive = TargetPath.substr(0, TargetPath.empty() ? 0 : 1);
  return Step::kValidateTyped;
}

Step DrivePromptSetUp() {
  DrawFrame(13, 30, 15, 50, AlertAttr);
  return Step::kDrivePrompt;
}

Step DrivePrompt() {
  Blank(18, 20, 50, WindowAttr);
  PrintAt(14, 39, "C:", AlertAttr);
  platform::SetCursorPos(14, 39);
  platform::ShowCursor(true);
  if (SchemeName == "MONO")
    platform::SetCursorShape(11, 13);
  else
    platform::SetCursorShape(5, 7);
  TargetDrive = "C";
  for (;;) {
    const uint16_t key = WaitKey();
    const char c = UpperChar(static_cast<char>(key & 0xFF));
    if ((key & 0xFF) == 0) continue;  // extended keys mean nothing here
    if (c == 27) return EndWith(kExitLeft);
    if (c == 13) return Step::kValidateDriveOnly;
    if (c < 'C' || c > 'Z') continue;
    TargetDrive = std::string(1, c);
    PrintAt(14, 39, TargetDrive, AlertAttr);
    // The probe: the letter's drive must exist; the source drive is current again afterwards.
    HandlerInForce = Handler::kDriveProbe;
    if (!platform::SelectDrive(c) || !platform::SelectDrive(SourceDir[0])) return Failed();
    HandlerInForce = Handler::kNone;
  }
}
