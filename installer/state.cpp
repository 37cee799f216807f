/*
 * Defines the variables the steps share, with the values they hold until a step sets them.
 */
#include "installer/state.h"

// Grey on black, 7 + 16 * 0, until StartUp reads the user's attribute.
int16_t SavedForeground = 7, SavedBackground = 0;
const char* const ProgressFrames[4] = {"-", "=", "\xF0", "="};
int16_t ProgressPhase = 1;

platform::File PackageFile = -1;

int32_t AppendedLength = 0;
std::string ProductName, DefaultDir, StartCommand, ScreenTitle, BasePath, StartHint;
int16_t SpareWord1 = 0, SpareWord2 = 0;
int32_t SpareLong = 0;
int16_t DirCount = 0;
std::vector<std::string> DirList;
platform::Block SizeTable = -1;
int32_t SizeTableBytes = 0;
std::string SourceDir;
int16_t DriveOnly = 0;

std::string TargetPath, TargetDrive;
int16_t ProbeFlag = 0;
std::string MessageLine;
std::string SavedRectangle;

int16_t ReadmePresent = 0;
int16_t RetryFlag = 0;
int16_t UnsafeEntries = 0;
std::string NotInstalled;
platform::Block CopyBlock = -1;

// Starts as success, so a step that ends the run early sets another status through EndWith.
int ExitCode = kExitInstalled;
