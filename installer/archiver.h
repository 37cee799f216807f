// The archiver as the unpacking uses it: its runs, whose ends are examined, and the temporary
// files that the extraction writes into the target, with the archive's empty-directory markers,
// which every way out of the unpacking removes.
#pragma once

#include <cstdint>
#include <string_view>

// Failures of the archiver's runs, beside the platform's error codes.
constexpr int16_t kArchiverNotStarted = 101;  // neither the interpreter nor the archiver started
constexpr int16_t kArchiverBrokenOff = 102;   // stopped from outside (a signal; on DOS Ctrl-C)
constexpr int16_t kEntryNotInstalled = 103;   // it ran, but the file is not there as NotInstalled

// "~PACK1.LZH", "~LHA.EXE" and the listing, which the command names "~files.lst".
extern const char* const kTemporaries[3];

// Runs the command line through the command interpreter. False, with the platform's code or
// one of the above, when it could not run or was stopped.
bool RunArchiver(std::string_view line);

// Names the temporaries, and the empty-directory markers that the archive brings (DirList), for
// deletion should a signal break the installer off.
void GuardTemporaries();
// Deletes the temporaries and the markers. Strict, after a complete unpacking: each must be
// there, and false (error set) when one cannot be deleted. Otherwise whichever stand there are
// deleted and what cannot be is passed over.
bool RemoveTemporaries(bool strict);
