// The archiver's command line in DOS LHA syntax:
//   lzh <command> [/switches] ARCHIVE[.LZH] [BASEDIR\] [NAME...]
// Switches start with '/' or '-', may stand anywhere after the command, and several may follow
// one prefix ("/p1m1c1a1n2" is "/p1 /m1 /c1 /a1 /n2"). A switch letter takes a digit, '+' (1)
// or '-' (0); alone it turns the switch on, or off when it is on by default. An argument is a
// switch group only when it is made of such letters and values alone: anything else ("/tmp/x",
// "-NAME.TXT") is a path, and so is everything after "--".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lzhtool {

struct Switches {
  uint8_t x = 0;  // 1: paths (list in two-line form, extract into the stored directories)
  uint8_t p = 0;  // 1: a name must match the whole stored path
  uint8_t m = 0;  // 1: overwrite existing files; 2: extract under the next free .000-.999
  uint8_t c = 0;  // accepted; dates are never compared
  uint8_t a = 0;  // 1: extracted files get their stored DOS attributes
  uint8_t n = 0;  // 1: no progress indicator (there is none); 2: no per-file lines either
  uint8_t h = 1;  // header level written by a
  uint8_t z = 0;  // 1: store every file; 2: store files that are archives already
  uint8_t r = 0;  // accepted; a walks every directory it is given
  uint8_t s = 0;  // 1: no "skipped" messages
  uint8_t o = 0;  // a: 5 -lh5- (the default), 6 -lh6-, 7 -lh7-; 1 (LHarc's -lh1-) is refused
  uint8_t d = 0;  // 1: a stores each directory as a -lhd- entry
};

struct CommandLine {
  char command = 'l';            // l v e x t p a u f m d, lower case
  std::string archive;           // with ".LZH" added when the name had no extension
  bool archiveExtended = false;  // ".LZH" was added
  std::string baseDirectory;     // e and x: where to extract, when given
  bool hostPaths = false;        // paths are the host's own (no drive map)
  std::vector<std::string> names;
  Switches switches;
};

enum class ParseResult { kRun, kHelp, kError };

// On kError, error holds a one-line reason.
ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                             std::string& error);

// The archive name with ".LZH" added when its last component has no extension.
std::string WithArchiveExtension(std::string_view name);

// Whether the command writes a new archive (a u f m d).
bool ChangesArchive(char command);
// Whether the command takes files to add (a u f m).
bool AddsFiles(char command);

}  // namespace lzhtool
