// Target validation: the form drive letter, colon, backslash, directory; the target drive
// made current; the missing directory levels created after the question.
#include "installer/validation.h"

#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/state.h"

std::vector<std::string> DirectoryLevels(std::string_view target) {
  std::vector<std::string> levels;
  size_t start = 3;
  for (size_t slash; (slash = target.find('\\', start)) != std::string_view::npos;
       start = slash + 1)
    levels.emplace_back(target.substr(0, slash));
  levels.emplace_back(target);
  return levels;
}

// TargetPath goes into every extraction command: a character that DOS forbids in names (or
// that the command interpreter would act on, such as > or |) must not reach it.
bool PlainTargetPath(std::string_view target) {
  constexpr std::string_view kForbidden = "*?\"<>|+,;=[]%&^";
  for (size_t i = 0; i < target.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(target[i]);
    if (c <= ' ' || kForbidden.find(target[i]) != std::string_view::npos) return false;
    if (target[i] == ':' && i != 1) return false;
  }
  return true;
}

Step ValidateDriveOnly() {
  TargetPath = TargetDrive + ":" + DefaultDir;
  return Step::kValidateTyped;
}

Step ValidateTyped() {
  platform::ShowCursor(false);
  if (TargetPath.size() < 3 || TargetPath.compare(1, 2, ":\\") != 0 ||
      !PlainTargetPath(TargetPath)) {
    OpenMessageBox();
    Beep();
    ShowMessageLine("Drive:\\Directory is required!");
    PauseOrKey(55);  // 3 seconds
    CloseMessageBox();
    return Step::kTargetPrompt;
  }
  HandlerInForce = Handler::kTargetChange;
  if (TargetPath.size() == 3) TargetPath.resize(2);
  if (!platform::SelectDrive(TargetPath[0])) return Failed();
  if (TargetPath.size() > 2 && !platform::ChangeDirectory(TargetPath)) return Failed();
  return Step::kCreateDirectories;
}

Step CreateDirectories() {
  HandlerInForce = Handler::kSkip;
  if (TargetPath.size() <= 3) return Step::kDiskSpace;
  // Every level is created whether it exists or not; the ones that exist fail and are skipped.
  for (const std::string& level : DirectoryLevels(TargetPath))
    if (!platform::MakeDirectory(level)) Failed();
  return Step::kDiskSpace;
}
