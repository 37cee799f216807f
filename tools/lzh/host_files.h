// The few services the archiver needs that DOS provides differently from the host: walking a
// directory tree, the date of a file, what an extracted file keeps of its entry, and symbolic
// links. host_files.cpp implements them on
// the host; a DOS build replaces that one file (find-first/find-next, and no links at all).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lzh/header.h"
#include "platform/platform.h"
#include "tools/lzh/command_line.h"

namespace lzhtool {

// Without a drive map the archiver takes the host's own paths: absolute ones, ".." above the
// starting directory, names as they are spelt. Called before anything is resolved; false (and
// DOS paths through the drive map) when DOS_DRIVES is set, as it is for every program that the
// installer starts, and always on DOS.
bool UseHostPathsWithoutDriveMap();
// What host paths change on a parsed command line: an archive name given without extension is
// NAME.LZH or NAME.lzh when one exists, else NAME when that file exists, else NAME.lzh; and
// for e and x an existing directory right after the archive is the directory to extract into.
void FitToHostPaths(CommandLine& line);

struct SourceFile {
  std::string path;        // DOS path to open the file with
  std::string storedPath;  // "APP/SUB/FILE.TXT" (upper case for DOS paths); a directory ends in '/'
  uint32_t dosDateTime = 0;
  uint32_t unixTime = 0;  // exact, in UTC, where the system keeps it
  bool hasUnixTime = false;
  bool isDirectory = false;
};

// Appends the file, or the directory and everything below it, that the DOS path names, with
// stored paths relative to the path's parent. Directories themselves are appended only when
// withDirectories. Symbolic links are reported and left out. False (reported) when the path
// cannot be read; skipped counts what was left out.
bool CollectSources(std::string_view dosPath, bool withDirectories, std::vector<SourceFile>& out,
                    int& skipped);

// The modification time of a file as MS-DOS local date and time; 0 when unknown.
uint32_t FileDosTime(std::string_view dosPath);

// Opens for writing a file to be made at the DOS path, which must not exist yet, without giving
// it its name: NameNewFile does that once the file is complete, so that its name never shows a
// part of it, and a break or a crash before leaves nothing. False when the name is taken or such
// a file cannot be made, and always where there are none (DOS): the file is then written under a
// temporary name.
bool OpenNewFile(std::string_view dosPath, platform::File& file);
// Gives the file that OpenNewFile opened last its name; false when that fails.
bool NameNewFile(platform::File file);

// Deletes the file, or the directory when it is empty (m, once its files are stored).
bool RemoveSource(const SourceFile& source);
// The entry's time as an MS-DOS local date and time, for listings: a stored UTC time in the
// local time zone, otherwise the stored DOS time as it stands.
uint32_t EntryLocalTime(const lzh::Entry& entry);

// Gives the file just written for the entry its stored time and, when the entry carries a Unix
// mode, that mode without the set-user-ID, set-group-ID and sticky bits.
bool ApplyFileMetadata(platform::File file, const lzh::Entry& entry);

// Host only, for a file written on another thread: what ApplyFileMetadata gives the file, worked
// out on the calling thread (which reads the time zone), and applying it, which touches the file
// alone: 0, or the platform's error code of the failure (kDeviceIoError for a time the host
// cannot have).
struct FileStamp {
  bool setTime = false;
  bool setMode = false;
  int64_t time = 0;
  uint16_t mode = 0;
};
FileStamp FileStampOf(const lzh::Entry& entry);
int16_t ApplyStamp(int fd, const FileStamp& stamp);

// Sets the read-only, hidden and system attributes of the entry on the extracted file (/a1). The
// host has only read-only, as a file without write permission, and leaves a Unix mode that the
// entry carries as it is.
bool ApplyDosAttributes(std::string_view dosPath, const lzh::Entry& entry);

// Keeps the directory made for a directory entry until FinishDirectories gives it the entry's
// time and mode (a directory keeps its sticky bit): each file written into it changes its time.
void RememberDirectory(std::string_view dosPath, const lzh::Entry& entry);
// Dates the remembered directories, innermost first, and reports those that fail.
void FinishDirectories();

// Whether two DOS paths name the same existing file.
bool SameFile(std::string_view a, std::string_view b);

// Whether a symbolic link stands at any component of a path relative to the current directory
// ("A\B\C" checks A, A\B and A\B\C), in any case of the names.
bool LinkOnPath(std::string_view relativeDosPath);

}  // namespace lzhtool
