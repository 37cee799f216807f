// Every service of the machine that the installer, the toolkit and the tools use: the DOS file,
// drive and directory services, the command interpreter and program start, the BIOS screen,
// keyboard, clock and speaker, free memory and bulk memory blocks.
//
// Three implementations stand behind this one header, chosen at link time:
//   platform/host/      Linux: a real terminal, the drive map DOS_DRIVES, child processes
//   platform/headless/  the host's files and processes, but an in-memory screen, scripted keys
//                       and a virtual clock, for tests
//   platform/dos/       real-mode DOS and the PC BIOS
//
// Failures: an operation that can fail returns false and sets the error code of the installer's
// table (5, 25, 53, 54, 57, 61, 67, 68, 70, 71, 72, 75, 76); it never throws. Each implementation
// maps its own failures onto those codes.
//
// Paths are DOS paths ("C:\APP\FILE.TXT", "SUB\FILE", "~PACK1.LZH"), resolved against the
// current drive and the current directory of each drive, case-insensitively, as DOS does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- Error code of the last failed operation -------------------------------------------------

enum Error : int16_t {
  kNoError = 0,
  kIllegalFunction = 5,     // drive name that is not a letter A-Z
  kDeviceFault = 25,        // critical error: write fault
  kFileNotFound = 53,       // file to read or program to start does not exist
  kBadFileMode = 54,        // program to start is not an executable
  kDeviceIoError = 57,      // read/seek/general failure, other critical errors
  kDiskFull = 61,           // a write stored fewer bytes than asked
  kTooManyFiles = 67,       // no handle free
  kDeviceUnavailable = 68,  // drive does not exist
  kPermissionDenied = 70,   // write-protected disk, sharing violation
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathAccessError = 75,  // access denied
  kPathNotFound = 76,     // missing directory on the way
};

int16_t LastError();
void SetError(int16_t code);
void ClearError();

// How the last program that RunCommand ran ended: its exit code (0-255), or kBrokenOff when it
// was stopped from outside (a signal; on DOS Ctrl-C or a critical error). 0 before any program
// ran, and through a command interpreter that does not pass its program's code on.
constexpr int16_t kBrokenOff = 256;
int16_t ChildExit();
void SetChildExit(int16_t status);

// ---- Session ---------------------------------------------------------------------------------

// Takes over the console for a full-screen run. On the host: raw mode, alternate screen, a
// terminal of at least 80x25, restore on exit and on SIGINT/SIGTERM/SIGHUP. Returns false (with
// a message already written to standard error) when the console cannot be used.
bool OpenConsole();
// Puts the console back as it was found. Safe to call more than once.
void CloseConsole();
// Closes all files, puts the console back and ends the process with the status.
[[noreturn]] void Exit(int status);
// The platform's own error report for a failure with no handler in force: the console is put
// back in order, the message and the error code go to standard error, the process ends non-zero.
[[noreturn]] void Fail(std::string_view what);

// Standard output and error of a command-line tool (not used by the full-screen installer).
void WriteOut(std::string_view text);
void WriteErr(std::string_view text);
// Standard output byte for byte: WriteOut on DOS turns each lone LF into CR LF, this does not.
void WriteOutBytes(std::string_view bytes);
// Value of an environment variable, empty when unset.
std::string GetEnv(std::string_view name);

// ---- Video (BIOS and video memory) ------------------------------------------------------------

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kVideoBytes = kRows * kColumns * 2;  // 4,000: character, attribute, row by row

// The BIOS equipment word (interrupt 11h).
uint16_t EquipmentWord();
// Selects 80x25 text mode (mode 7 on a monochrome adapter, mode 3 otherwise).
void SetTextMode();
// The current video mode: 7 for monochrome text, 3 for colour text.
int VideoMode();
// Attribute bit 7: true = blinking, false = bright background (interrupt 10h, 1003h).
void SelectBlink(bool blink);
// The 4,000-byte text screen in the layout of segment B800h. Writes become visible at the next
// Present(), which every waiting operation below calls first.
uint8_t* VideoMemory();
void Present();
// Present for a screen that changes faster than anyone can read it (an animation drawn once per
// block copied): the host terminal sends such a change at most every few hundredths of a second
// and holds the rest back for the next Present.
void PresentProgress();
// Cursor, 1-based row and column.
void SetCursorPos(int row, int col);
void ShowCursor(bool visible);
// Cursor shape by scan lines, as the BIOS takes it (0-12 tall block, 5-7 / 11-13 low bar).
void SetCursorShape(int startLine, int endLine);

// ---- Keyboard and clock ------------------------------------------------------------------------

// Keys in BIOS form: scan code in the high byte, ASCII in the low byte; extended keys (arrows,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12) have ASCII 0.
bool KeyAvailable();  // does not wait
uint16_t ReadKey();   // waits for a key
// The BIOS tick counter (0040:006Ch), about 18.2 ticks a second.
uint32_t Ticks();
// Sleeps until a key arrives or the tick counter advances, whichever is first. Polling loops
// call it so that a waiting program uses no CPU. The headless platform advances its clock here.
void Idle();
// The speaker: a tone of hz for the given number of clock ticks.
void Tone(int hz, int ticks);

// ---- Files -------------------------------------------------------------------------------------

using File = int16_t;

enum class Access {
  kBinary,   // DOS "binary" open: created empty when missing, never truncated; read/write,
             // falling back to read-only where writing is refused
  kRead,     // must exist, read only
  kReplace,  // created, or truncated when it exists; write only. Never follows a symbolic link
             // that stands under the name.
};

bool Open(std::string_view path, Access access, File& file);
// Reads up to count bytes; fewer (got) at the end of the file, which is no error.
bool Read(File file, void* buffer, uint16_t count, uint16_t& got);
// Writes count bytes; storing fewer is error 61.
bool Write(File file, const void* buffer, uint16_t count);
// Positions are 0-based byte offsets from the start of the file.
bool Seek(File file, int32_t offset);
bool Tell(File file, int32_t& offset);
bool Length(File file, int32_t& length);
// The archiver's positions and lengths, which pass 2 GB on the host. The real-mode DOS build
// defines ZP_FILE_BITS as 32: its FileOffset is the 32-bit one of the calls above.
#if defined(ZP_FILE_BITS) && ZP_FILE_BITS == 32
using FileOffset = int32_t;
#else
using FileOffset = int64_t;
bool Seek(File file, int64_t offset);
bool Length(File file, int64_t& length);
#endif
bool Close(File file);
void CloseAll();
bool Delete(std::string_view path);
bool Rename(std::string_view from, std::string_view to);
// True when a file (not a directory) of that name exists. Sets no error.
bool FileExists(std::string_view path);
// The length of the file of that name without opening it where the platform can; false, with
// the error code, when there is no such file (a directory is none).
bool FileLength(std::string_view path, int32_t& length);
// Sets the file's modification time from an MS-DOS date and time (date in the high word).
bool SetFileTime(File file, uint32_t dosDateTime);
// A file named here is deleted when a signal (SIGINT, SIGTERM, SIGHUP) breaks the program off,
// after the child program it waits for, if any, has been stopped; until KeepOnBreak takes the
// name back. False when the name cannot be resolved. DOS: nothing is done.
bool RemoveOnBreak(std::string_view path);
void KeepOnBreak(std::string_view path);

// ---- Drives and directories --------------------------------------------------------------------

// Drive numbers: 1 = A, 2 = B, 3 = C ...
int CurrentDrive();
// Selects the drive named by the letter (either case). 5 for a non-letter, 68 for no such drive.
bool SelectDrive(char letter);
// The current directory of the current drive as "C:\" or "C:\GAMES".
bool CurrentDirectory(std::string& dir);
// DOS CHDIR: a path with a drive sets that drive's current directory without selecting it.
bool ChangeDirectory(std::string_view path);
bool MakeDirectory(std::string_view path);
// Free bytes of a drive (0 = current, 1 = A ...), capped at 2,147,483,647; 0 when the drive
// does not exist or reports nothing free.
int32_t FreeBytes(int drive);

// ---- Programs ----------------------------------------------------------------------------------

// Runs a command line of at most 124 characters to completion through the command interpreter
// (COMSPEC with "/C", or the built-in one on the host), which performs ">" redirection; how the
// program ended is left in ChildExit(). Fails when the interpreter or the program cannot be
// started or the line is too long.
bool RunCommand(std::string_view line);
// Starts the program in place of the running one; returns (false, with the error code) only
// when it could not be started. A name without an extension gets ".EXE".
bool StartProgram(std::string_view name);
// Bytes the program could still allocate.
int32_t FreeMemory();

// ---- Bulk memory blocks ------------------------------------------------------------------------
// Large buffers live outside the 64 KB near data segment of the DOS build; the host backs them
// with ordinary memory.

using Block = int16_t;

bool AllocBlock(uint32_t bytes, Block& block);
void FreeBlock(Block block);
void BlockWrite(Block block, uint32_t offset, const void* source, uint16_t count);
void BlockRead(Block block, uint32_t offset, void* destination, uint16_t count);
// File transfers straight into and out of a block.
bool ReadToBlock(File file, Block block, uint32_t offset, uint16_t count, uint16_t& got);
bool WriteFromBlock(File file, Block block, uint32_t offset, uint16_t count);

}  // namespace platform
