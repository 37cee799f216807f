// The failure handlers and the one place that dispatches on the handler in force.
#include "installer/handlers.h"

#include <string>

#include "installer/archiver.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

// Steps set this before the calls whose failure they want handled, as DiskSpace does with
// kDiskError, and then return Failed(). The value stays until it is changed, so a step that needs
// other treatment must set its own.
Handler HandlerInForce = Handler::kNone;

namespace {

struct CodeMessage {
  int16_t code;
  const char* text;
};

// Codes the handler's rules leave without a message. The box must still say what went wrong
// instead of repeating an earlier, unrelated message.
constexpr CodeMessage kOwnMessages[] = {
    {platform::kDiskFull, "-  Disk  Full  -"},
    {platform::kPathAccessError, "- Access Denied -"},
    {platform::kFileNotFound, "- File Not Found -"},
    {platform::kTooManyFiles, "- Too Many Files -"},
    {platform::kDeviceFault, "- Write  Fault -"},
    {platform::kBadFileMode, "- Bad File Mode -"},
    {platform::kIllegalFunction, "- Illegal Function -"},  // also a command line too long
    {kArchiverNotStarted, "- Archiver cannot start -"},
    {kArchiverBrokenOff, "- Archiver stopped by a signal -"},
};

Step DriveProbeReport() {
  // The saved region is larger than the frame on every side, and putting it back leaves the drive
  // prompt as it was.
  SaveRegion(2, 8, 6, 39, SavedRectangle);
  DrawFrame(3, 10, 5, 36, WindowAttr);
  PrintAt(4, 15, "-  No " + TargetDrive + ": Drive  -", WindowAttr);
  Beep();
  WaitTicks(40);
  RestoreRegion(2, 8, SavedRectangle);
  return Step::kDrivePrompt;
}

Step TargetChangeReport(int16_t code) {
  OpenMessageBox();
  // These two codes cannot be cured by creating a directory, so they are shown for 40 ticks and
  // lead back to the prompt. Every other code is taken to mean a missing directory and asks the
  // question.
  const bool reportOnly = code == platform::kDeviceUnavailable || code == platform::kDeviceIoError;
  ShowMessageLine(code == platform::kDeviceUnavailable ? "Invalid Drive"
                  : code == platform::kDeviceIoError   ? "Drive is Read Only !"
                                                     : "Directory does not exist - Create? (y/n)");
  Beep();
  if (reportOnly) {
    WaitTicks(40);
    CloseMessageBox();
    return Step::kTargetPrompt;
  }
  FlushKeyboard();
  for (;;) {
    const char answer = UpperChar(static_cast<char>(WaitKey() & 0xFF));
    if (answer == 'Y' || answer == 'N') {
      CloseMessageBox();
      return answer == 'Y' ? Step::kCreateDirectories : Step::kTargetPrompt;
    }
  }
}

Step DiskErrorReport(int16_t code) {
  OpenMessageBox();
  // The name is cut to what the box holds beside the words around it.
  ShowMessageLine(code == kEntryNotInstalled
                      ? "- " + NotInstalled.substr(0, 30) + " not installed -"
                      : DiskErrorMessage(code, ProbeFlag));
  Beep();
  WaitTicks(60);
  CloseMessageBox();
  // A copy that failed halfway leaves its output and the package open; they are closed before the
  // temporaries are deleted.
  platform::CloseAll();
  // A run that did not get through leaves none of its temporary files in the target.
  RemoveTemporaries(false);
  return Step::kTargetPrompt;
}

Step StartCommandReport() {
  // The first failure turns a command such as "GAME" into "GAME.COM" and tries again; the second
  // finds RetryFlag set and gives up.
  if (RetryFlag == 0) {
    RetryFlag = 1;
    StartCommand += ".COM";
    return Step::kStartProgram;
  }
  DrawFrame(10, 5, 12, 75, WindowAttr);
  PrintRounded(11, "The supplied Startup Command failed to start your Program !", WindowAttr);
  Beep();
  PauseOrKey(91);  // 5 seconds
  return EndWith(kExitFailed);
}

}  // namespace

std::string DiskErrorMessage(int16_t code, int16_t probeFlag) {
  const char* text = nullptr;
  if (code == platform::kPathNotFound || code == platform::kDeviceUnavailable)
    text = "- Invalid Path -";
  if (code == platform::kPermissionDenied) text = "-  Wrong Disk  -";
  if (code == platform::kDiskNotReady || code == platform::kDeviceIoError)
    text = "-  Disk Error  -";
  if (code == platform::kDiskMediaError) text = "-  Bad   Disk  -";
  // Has to follow the general rule for kDeviceIoError, whose text it replaces while DiskSpace is
  // probing the drive with ProbeFlag at 1.
  if (code == platform::kDeviceIoError && probeFlag == 1) text = "Drive is Read Only !";
  for (const CodeMessage& own : kOwnMessages)
    if (text == nullptr && own.code == code) text = own.text;
  if (text == nullptr) return "- Disk Error " + Decimal(code) + " -";
  return text;
}

Step Failed() {
  // Read first, because ClearError below would wipe the code that the reports choose their message
  // by.
  const int16_t code = platform::LastError();
  // The switch has no case for kNone, so this call has to end the run; the default branch would
  // treat the failure as a failed start command.
  if (HandlerInForce == Handler::kNone) platform::Fail("a DOS service failed");
  platform::ClearError();
  switch (HandlerInForce) {
    case Handler::kDriveProbe:
      // Only this handler is switched off by its own report; the others stay in force for the step
      // that follows.
      HandlerInForce = Handler::kNone;
      return DriveProbeReport();
    case Handler::kTargetChange:
      return TargetChangeReport(code);
    case Handler::kSkip:
      return Step::kGoOn;
    case Handler::kDiskError:
      return DiskErrorReport(code);
    default:
      return StartCommandReport();
  }
}
