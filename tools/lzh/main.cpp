// lzh: the LZH archiver that packages carry as "~LHA.EXE", with the command syntax of DOS LHA.
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tools/lzh/command_line.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/report.h"

namespace {

// Lines of at most 79 characters: an 80-column DOS screen wraps longer ones.
constexpr std::string_view kUsage =
    "usage: lzh l|v|e|x|t|a [/switches] ARCHIVE [BASEDIR\\] [NAME...] (help: lzh /?)\n";

constexpr std::string_view kHelp =
    "lzh - LZH archiver with the command syntax of DOS LHA 2.x\n"
    "\n"
    "usage: lzh <command> [/switches] ARCHIVE[.LZH] [BASEDIR\\] [NAME...]\n"
    "\n"
    "commands\n"
    "  l  list the entries (v is l /x1)\n"
    "  e  extract into the current directory without the stored directories\n"
    "  x  extract with the stored directories\n"
    "     (e and x: into BASEDIR\\ when it is given)\n"
    "  t  test every entry's CRC\n"
    "  a  add files and directory trees; an entry of the same path is replaced\n"
    "\n"
    "switches: '/' or '-', anywhere after the command; several may share one\n"
    "prefix (/p1m1c1a1n2); a letter alone turns its switch on, or off if it is on\n"
    "  /x1  l: the full stored path, two lines per entry; e: extract with\n"
    "       directories; a always stores paths\n"
    "  /p1  a NAME must match the whole stored path; without it a NAME without a\n"
    "       directory matches that file in any directory\n"
    "  /m1  overwrite existing files; without /m an existing file is skipped\n"
    "       (lzh never asks)\n"
    "  /m2  extract a name that exists already under the first free extension\n"
    "       .000-.999\n"
    "  /c   accepted, no effect: dates are never compared\n"
    "  /a1  extract hidden and system entries too (attributes are not set on\n"
    "       this host)\n"
    "  /n1  no progress indicator (lzh shows none); /n2 also no line per file\n"
    "  /s1  no messages about skipped files\n"
    "  /h0 /h1 /h2  a: header level (default 1)\n"
    "  /z1  a: store every file without compression (-lh0-); /z2 only .ARC .LZH\n"
    "       .LZS .PAK .ZIP .ZOO files\n"
    "  /d1  a: store every directory as a -lhd- entry too (keeps empty\n"
    "       directories)\n"
    "  /r   accepted, no effect: a always walks the directories it is given\n"
    "  /o5 /o6 /o7  a: compress with -lh5- (the default, 8 KB window), -lh6-\n"
    "       (32 KB) or -lh7- (64 KB); the DOS lzh and DOS LHA before 2.66 read\n"
    "       only -lh5-\n"
    "  /o   a: refused, LHarc's -lh1- cannot be written; no effect elsewhere\n"
    "\n"
    "ARCHIVE gets .LZH when it has no extension. Paths are DOS paths\n"
    "(C:\\APP\\PACK.LZH), found through the drive map DOS_DRIVES. a stores each path\n"
    "relative to its parent, in upper case, as -lh5- or the /o method (-lh0-\n"
    "when that is not smaller). A NAME may use \\ or / and the wildcards * and ?;\n"
    "case is ignored.\n"
    "A NAME without wildcards that is matched against the whole stored path\n"
    "stands for one entry: e and x take the first entry of that path and stop\n"
    "reading the archive once every such NAME is found.\n"
    "\n"
    "exit status: 0 done; 1 an entry failed or was skipped; 2 fatal error;\n"
    "3 the new archive could not take the place of the old one\n";

}  // namespace

int main(int argc, char** argv) {
  lzhtool::CommandLine line;
  std::string error;
  switch (lzhtool::ParseCommandLine(argc, argv, line, error)) {
    case lzhtool::ParseResult::kHelp:
      platform::WriteOut(kHelp);
      return lzhtool::kDone;
    case lzhtool::ParseResult::kError:
      platform::WriteErr("lzh: " + error + "\n");
      platform::WriteErr(kUsage);
      return lzhtool::kFatal;
    case lzhtool::ParseResult::kRun:
      break;
  }
  switch (line.command) {
    case 'l':
      return lzhtool::RunList(line);
    case 'a':
      return lzhtool::RunAdd(line);
    default:
      return lzhtool::RunExtract(line);
  }
}
