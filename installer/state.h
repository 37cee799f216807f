// Shared variables of one run of the installer. They live for the whole run; every step reads
// and sets them directly (the toolkit's own shared variables are in screen/state.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Start-up.
extern int16_t SavedForeground, SavedBackground;
extern const char* const ProgressFrames[4];
extern int16_t ProgressPhase;  // 1..4

// The package file while start-up and the configuration reading hold it open.
extern platform::File PackageFile;

// The configuration record and what is derived from it.
extern int32_t AppendedLength;
extern std::string ProductName, DefaultDir, StartCommand, ScreenTitle, BasePath, StartHint;
extern int16_t SpareWord1, SpareWord2;
extern int32_t SpareLong;
extern int16_t DirCount;
extern std::vector<std::string> DirList;
// SizeTable: SizeTableBytes bytes of signed 32-bit sizes in a platform block.
extern platform::Block SizeTable;
extern int32_t SizeTableBytes;
extern std::string SourceDir;
extern int16_t DriveOnly;

// The target and the checks.
extern std::string TargetPath, TargetDrive;
extern int16_t ProbeFlag;
extern std::string MessageLine;
extern std::string SavedRectangle;

// Extraction, unpacking, completion.
extern int16_t ReadmePresent;
extern int16_t RetryFlag;
// Entries of the listing that were not installed because their names were unsafe.
extern int16_t UnsafeEntries;
// The file of the entry that the archiver failed to install.
extern std::string NotInstalled;
// The 10,000-byte copy block, allocated once.
extern platform::Block CopyBlock;

// The status the program ends with through RestoreAndExit.
enum ExitStatus : int { kExitInstalled = 0, kExitFailed = 1, kExitLeft = 2 };
extern int ExitCode;
