// Shared parts of the host's operating-system services: error mapping, the drive table and DOS
// path resolution, and child processes. Internal to platform/host/os_*.cpp.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::host {

// ---- Errors ------------------------------------------------------------------------------------

// What the failed host call was doing; the same errno means different things to DOS for each.
enum class Use {
  kOpenExisting,  // a file that must exist: ENOENT is "file not found" or "path not found"
  kCreate,        // a file to create: ENOENT is always a missing directory
  kReadWrite,     // a transfer on an open handle
  kDirectory,     // CHDIR, MKDIR: anything but refused access is "path not found"
  kStart,         // a program to run
};

// Sets the error code and returns false, so that failures read `return Failure(code);`.
bool Failure(int16_t code);
// Maps errno for the use and sets it. host names the file for telling a missing file from a
// missing directory.
bool ErrnoFailure(int err, Use use, const std::string& host = {});
int16_t CodeForErrno(int err, Use use, const std::string& host = {});

// ---- Drives and DOS paths ----------------------------------------------------------------------

struct Drive {
  bool mapped = false;
  std::string root;              // host directory, no trailing slash ("/" stays "/")
  std::vector<std::string> dir;  // current directory below the root, as the host spells it
};

struct DriveTable {
  std::array<Drive, 26> drives;
  int current = 2;  // 0 = A
  int first = 2;    // the drive listed first in the map
  bool loaded = false;
  std::string offMap;      // the working directory at start when it lies on no drive of the map
  bool hostNames = false;  // names are the host's own: exact, trailing dots kept (UseHostPaths)
};

// The table, read from DOS_DRIVES (or the working directory as C) on first use.
DriveTable& Drives();
// Parses a map of the DOS_DRIVES form into table; false when it is malformed.
bool ParseDriveMap(std::string_view map, DriveTable& table);
// The map as children get it in DOS_DRIVES, the current drive first.
std::string DriveMapText();
// The host directory the program was started in when DOS_DRIVES maps no drive that holds it
// (the program then stands at the root of the drive listed first); empty otherwise.
std::string StartedOffTheMap();
// Moves the process's working directory to the current directory of the current drive.
void FollowCurrentDirectory();
// For a tool used on host paths: when DOS_DRIVES is unset (or empty), drive C becomes the host's
// root "/" with the working directory as its current directory, and names are matched exactly,
// so that absolute paths and ".." mean what they mean on the host. False, and the drive map is
// left alone, when DOS_DRIVES is set.
bool UseHostPaths();

struct DosPath {
  int drive = 0;                   // 0 = A
  std::vector<std::string> parts;  // below the drive root, as matched on the host
  std::string host;                // the host path
  bool absent = false;             // known to name nothing: its directory was read without it
};

// Resolves a DOS path through the drive map: each existing component matched
// case-insensitively, new ones kept as given, ".." stopping at the root. Sets 68 for a drive
// that does not exist, 71 for a mapped drive whose directory is missing, 76 for a malformed path.
bool Resolve(std::string_view path, DosPath& out);
std::string HostPathOf(const Drive& drive, const std::vector<std::string>& parts, size_t count);
// The directory of an absolute host path: "/a" of "/a/b", "/" of "/b".
std::string HostDirectoryOf(const std::string& host);
// Whether a DOS path starts with a drive and the root's separator, as C:\ or C:/ does.
bool HasDriveAndRoot(std::string_view path);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// True when name (the last component of a path) is the DOS device, as "NUL", "nul:" or
// "NUL.TXT": DOS finds its devices under any extension and in any directory.
bool IsDevice(std::string_view name, std::string_view device);
// The last component of a DOS path.
std::string_view LastComponent(std::string_view path);
// The extension of the last component with its dot (".EXE"), empty when there is none.
std::string_view ExtensionOf(std::string_view path);

// ---- Files -------------------------------------------------------------------------------------

// Creation mode for a new file: program files (.EXE, .COM, .BAT) are made executable, as
// everything that DOS would run must be runnable on the host.
unsigned CreationMode(std::string_view name);
// Opens for writing a new file that has no name yet, in the directory of the DOS path, whose
// name must not exist in any form; host gets the host path that NameNew gives it once complete.
// Until then no one sees a part of it under its name, and a break, a crash or a failure leaves
// nothing behind. False where the host cannot make such a file (a file system without unnamed
// files, no /proc to name them through) and when the name is taken: the caller then goes by
// way of a temporary name.
bool OpenNew(std::string_view path, File& file, std::string& host);
// Gives the file that OpenNew opened its name; fails, the file staying unnamed, when the name
// was taken meanwhile.
bool NameNew(File file, const std::string& host);
// What OpenNew checks before it makes the file: true, with host set to the host path, when the
// name is free and the host has unnamed files as far as is known; otherwise false with the
// error set, as OpenNew.
bool PlanNew(std::string_view path, std::string& host);
// The parts of OpenNew and NameNew that touch the file system only (no handle, no name cache,
// no error code), for other threads: a descriptor of a new unnamed file in the directory that
// dir (a path relative to the directory descriptor at, or AT_FDCWD) names, or -1 with errno set;
// and naming it name (relative to at as well), 0 or the errno of the failure.
int CreateUnnamed(int at, const char* dir, unsigned mode);
int LinkUnnamed(int fd, int at, const char* name);
// The error code of a write that stored n bytes (0 or -1 with errno err) of what it was given.
int16_t WriteFailureCode(ssize_t n, int err);
// Opens host for writing from scratch without following a symbolic link at the name; -1 with
// errno set on failure.
int OpenReplacing(const std::string& host, unsigned mode);
// The host descriptor behind an open DOS handle, for services DOS does not have (exact times,
// Unix modes); -1 for a handle that is not open.
int DescriptorOf(int16_t file);
// Writes out the blocks that WriteFromBlock gathered for the file (0: for whichever file they
// are); false, with the error code of the failed write, when they could not be written.
bool FlushGathered(File file);
// An MS-DOS date and time (date in the high word) read as local time; -1 when it has none.
time_t TimeOfDos(uint32_t dosDateTime);

// ---- Programs ----------------------------------------------------------------------------------

enum class Program {
  kMissing,        // no such file (or a directory)
  kHost,           // ELF or a "#!" script: the host runs it
  kNotExecutable,  // exists, but the host cannot run it
  kUnreadable,     // could not be examined; errno set
};
// Looks at the file's first bytes. A host program without execute permission gets it, as DOS
// has no such permission and extracted programs must start.
Program Examine(const std::string& host);

// Standard input and output of a child; -1 keeps the parent's.
struct ChildIo {
  int in = -1;
  int out = -1;
  int err = -1;
};
// The environment of a child: ours, with DOS_DRIVES set to the current map, which drives
// holds; envp ends with a null pointer, as execve takes it.
void ChildEnvironment(std::string& drives, std::vector<char*>& envp);
// Starts the program and waits for it; how it ended goes to SetChildExit.
bool SpawnAndWait(const std::string& program, const std::vector<std::string>& args, ChildIo io);
// Starts the program; running, when given, gets its process id before any signal can come in.
bool Spawn(const std::string& program, const std::vector<std::string>& args, ChildIo io, pid_t& pid,
           volatile sig_atomic_t* running = nullptr);
// Waits for the child to end: its exit code, or kBrokenOff when a signal ended it.
int16_t WaitFor(pid_t pid);

// The built-in command interpreter (used when COMSPEC is unset).
struct CommandContext {
  int in = 0;
  int out = 1;
  int depth = 0;  // batch files calling batch files
};
bool RunBuiltIn(std::string_view line, const CommandContext& context);
// A message of the interpreter, as a DOS text line on the command's output.
void Say(const CommandContext& context, std::string_view text);
// The COPY command; its messages go to the command's output, as COMMAND.COM's do.
void CopyCommand(const std::vector<std::string>& args, const CommandContext& context);

// The printer PRN: a file descriptor to write to, and the spooler process behind it if any.
struct Printer {
  int fd = -1;
  pid_t spooler = -1;
};
// Opens PRN: the host file named by DOS_PRN (appended to), else a pipe into the spooler `lp`.
// False when there is no printer.
bool OpenPrinter(Printer& printer);
// Closes PRN; for the spooler, waits for it and gives its exit status (0 for a file).
int16_t ClosePrinter(Printer& printer);

void WriteAll(int fd, std::string_view text);

}  // namespace platform::host
