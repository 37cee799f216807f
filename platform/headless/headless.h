// Test controls of the headless platform: the same platform.h services, with the screen in
// memory, keys from a script and a virtual clock that moves only when the program waits, so a
// pause of 80 ticks costs no real time. Files, drives and child processes are the host's
// (temporary directories serve as drives through DOS_DRIVES or SetDrives).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// Back to the state of a freshly booted machine: blank screen (spaces in attribute 0x07),
// no keys, clock at 0, colour equipment word, 600,000 bytes free memory, no recorded events.
void Reset();

// Machine settings. The equipment word decides the mode platform::SetTextMode selects: 7 when
// bits 4-5 are 11 (monochrome), else 3; like the BIOS's mode set it also clears the screen to
// spaces in 0x07 and puts the cursor home, visible, in the adapter's default shape.
void SetEquipmentWord(uint16_t word);
void SetFreeMemory(int32_t bytes);
// Replaces the drive map, as DOS_DRIVES would ("C=/tmp/x;D=/tmp/y"); the current drive is the
// first one listed, at its root.
void SetDrives(std::string_view map);
// Overrides what FreeBytes reports for a drive letter (-1 = back to the real figure).
void SetFreeBytes(char drive, int32_t bytes);

// Key script. A key becomes available once the virtual clock has moved delayTicks past the
// moment the previous scripted key was taken (or past Reset for the first one).
void PushKey(uint16_t biosKey, uint32_t delayTicks = 0);
// One key per character, each delayTicks after the one before.
void PushText(std::string_view text, uint32_t delayTicks = 0);
size_t KeysLeft();

// BIOS key codes used by the tests.
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08, kTab = 0x0F09;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200, kDel = 0x5300, kF10 = 0x4400, kF1 = 0x3B00;
uint16_t Ascii(char c);  // the BIOS code of an ordinary key

// The virtual clock: Ticks() reads it; each Idle moves it one tick (whether or not a key is
// waiting, so that a pause with keys typed ahead still ends); ReadKey moves it on to the moment
// the next scripted key is due. Present and Tone take no time.
uint32_t Now();

// The screen. Text rows hold the raw code page 437 bytes, 80 per row, rows joined by '\n'.
std::string ScreenText();
std::string RowText(int row);  // 1-based
uint8_t CharAt(int row, int col);
uint8_t AttrAt(int row, int col);
// Attributes as two upper-case hex digits per cell ("1E"), 80 cells per row, rows joined by
// '\n'.
std::string ScreenAttrs();

struct Cursor {
  int row = 1, col = 1;
  bool visible = true;
  int startLine = 6, endLine = 7;
};
Cursor CursorState();

// What the program did that leaves no trace on the screen.
struct Events {
  std::vector<std::string> commands;  // lines given to RunCommand, in order
  std::vector<std::string> starts;    // names given to StartProgram, in order
  int beeps = 0;                      // Tone calls
  bool blink = true;                  // last SelectBlink
  int videoMode = 3;
};
const Events& Recorded();

// Screens captured each time the program starts waiting for a key (the first Idle or ReadKey
// after the screen changed), and once more at Exit. Text and attributes as above.
struct Snapshot {
  std::string text;
  std::string attrs;
  uint32_t tick = 0;
};
const std::vector<Snapshot>& Snapshots();
// Off: no snapshots are taken while the program waits (the one at Exit still is), so that a
// long run, such as a benchmark paging through a large file, holds only the program's own
// memory. Reset turns them on again.
void KeepSnapshots(bool keep);

// A driver that answers the program as it goes, in place of a script written beforehand: the
// watcher is called with the screen as it stands each time the program waits in ReadKey with
// the key script empty (kKeyWait; it may push the keys to answer with) and each time the
// program hands a line to RunCommand, before it runs (kCommand, with the line). Reset removes
// it.
enum class Moment { kKeyWait, kCommand };
using Watcher = std::function<void(Moment moment, std::string_view commandLine)>;
void SetWatcher(Watcher watcher);

// When false (the default) RunCommand really runs the line (the archiver, COPY ...); when true
// it only records it and succeeds.
void SetRecordCommandsOnly(bool recordOnly);
// StartProgram: recorded; then it fails with kFileNotFound unless the named file exists in the
// current directory, in which case the run ends as if the program had taken over.

// Runs the body in a child process (the program under test may end through platform::Exit at
// any point) and brings back what it left: its exit status, the final screen, the snapshots and
// the events. Hangs are cut after timeoutSeconds of real time (status -1).
struct RunResult {
  int status = 0;
  std::string text, attrs;
  std::vector<Snapshot> snapshots;
  Events events;
  std::string errorOutput;  // what the program wrote to standard error
  size_t keysLeft = 0;      // scripted keys the program had not taken when it ended
};
//
// status is the child's exit status: that of platform::Exit or Fail, 0 when the body returns,
// 128 + the signal number when the child was killed by a signal, -1 when it was cut off at the
// timeout (text and attrs then show the screen at that moment, the snapshots and events what
// had happened by then). kKeysExhausted when the program waited for a key that the script no
// longer had: ReadKey with no scripted key left, or Idle with no scripted key left for more than
// kIdleLimitTicks in a row (a key-polling loop; no pause of the program is that long). Either
// ends the run at once with a message on standard error and a last snapshot, instead of
// letting the program spin in virtual time. Outside RunIsolated the same ends the process.
constexpr int kKeysExhausted = 86;
constexpr uint32_t kIdleLimitTicks = 1092;  // one minute of the BIOS clock
RunResult RunIsolated(const std::function<void()>& body, int timeoutSeconds = 20);

}  // namespace headless
