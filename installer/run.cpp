/*
 * Runs the installer as a loop over a table of step functions, each of which returns the step to
 * run next.
 */
#include "installer/steps.h"

namespace {

using StepFunction = Step (*)();

// In the order of the Step enumeration, up to kStartProgram.
constexpr StepFunction kSteps[] = {
    StartUp,        ReadConfiguration, WelcomeScreen, TargetPrompt,          DrivePromptSetUp,
    DrivePrompt,    ValidateDriveOnly, ValidateTyped, CreateDirectories,     DiskSpace,
    ExtractPayload, UnpackArchive,     Completion,    StartInstalledProgram,
};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == static_cast<int>(Step::kRestoreAndExit));

}  // namespace

void RunInstaller() {
  // kGoOn lies past kRestoreAndExit, so it too would end the loop instead of indexing beyond the
  // table.
  Step step = Step::kStartUp;
  while (step < Step::kRestoreAndExit) step = kSteps[static_cast<int>(step)]();
  RestoreAndExit();
}
