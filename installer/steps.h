// The installer sequence as a chain of named steps. Each step returns the step that comes
// next; a failed platform operation makes it return Failed(), which runs the handler in force
// and names where the run goes on.
#pragma once

#include <cstdint>
#include <string>

enum class Step : uint8_t {
  kStartUp,
  kReadConfiguration,
  kWelcomeScreen,
  kTargetPrompt,
  kDrivePromptSetUp,
  kDrivePrompt,
  kValidateDriveOnly,
  kValidateTyped,
  kCreateDirectories,  // validation step 8, where the answer y resumes
  kDiskSpace,
  kExtractPayload,
  kUnpackArchive,
  kCompletion,
  kStartProgram,
  kRestoreAndExit,
  kGoOn,  // the skip handler's answer: the failed operation is passed over
};

enum class Handler : uint8_t {
  kNone,
  kDriveProbe,
  kTargetChange,
  kSkip,
  kDiskError,
  kStartCommand,
};

// The handler in force; putting one in force replaces the previous one.
extern Handler HandlerInForce;

// Runs the handler in force for the failure whose code the platform holds, clears the error
// and returns the step at which the run goes on. With no handler in force the run ends with
// the platform's own error report.
Step Failed();

// Runs the whole sequence; the program ends inside it.
[[noreturn]] void RunInstaller();

Step StartUp();
Step ReadConfiguration();
Step WelcomeScreen();
Step TargetPrompt();
Step DrivePromptSetUp();
Step DrivePrompt();
Step ValidateDriveOnly();
Step ValidateTyped();
Step CreateDirectories();
Step DiskSpace();
Step ExtractPayload();
Step UnpackArchive();
Step Completion();
Step StartInstalledProgram();
[[noreturn]] void RestoreAndExit();

void Beep();
// Sets the status the program will end with and names RestoreAndExit as the next step.
Step EndWith(int status);
// Selects the drive of a path such as D:\DIR or D: and makes the path (its root for a bare
// drive) the current directory.
bool EnterDirectory(const std::string& path);
// The screen cleared in the user's colours, the cursor home and visible.
void ClearToSavedColours();
