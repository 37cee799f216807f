// lzh: the LZH archiver that packages carry as "~LHA.EXE", with the command syntax of DOS LHA.
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tools/lzh/command_line.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/report.h"

namespace {

// Lines of at most 79 characters: an 80-column DOS screen wraps longer ones.
constexpr std::string_view kUsage =
    "usage: lzh l|v|e|x|t|p|a|u|f|m|d [/switch] ARCHIVE [DIR/] [NAME...] (help: /?)\n";

// Goes to standard output for a help request, while kUsage goes to standard error after a faulty
// command line. The text repeats rules that other code carries out, such as the default method,
// the meaning of each switch and the exit statuses, so a change to one of those has to be made
// here too. Each literal ends in its own \n because adjacent literals are joined without anything
// between them.
constexpr std::string_view kHelp =
    "lzh - LZH archiver with the command syntax of DOS LHA 2.x\n"
    "\n"
    "usage: lzh <command> [/switches] ARCHIVE[.LZH] [BASEDIR/] [NAME...]\n"
    "\n"
    "commands\n"
    "  l  list the entries (v is l /x1)\n"
    "  e  extract into the current directory without the stored directories\n"
    "  x  extract with the stored directories\n"
    "     (e and x: into BASEDIR when it is given)\n"
    "  t  test every entry's CRC\n"
    "  p  print entries on standard output, byte for byte\n"
    "  a  add files and directory trees; an entry of the same path is replaced\n"
    "  u  add only files that are new or newer than their entries\n"
    "  f  replace only entries whose files are newer; add nothing new\n"
    "  m  move: as a, then delete the files once the new archive is in place\n"
    "  d  delete the entries that the NAMEs select\n"
    "a u f m d write the new archive beside the old one and put it in place only\n"
    "when it is complete; on a failure the old one stays as it was. l v t e x p\n"
    "also read the archive behind a program (a self-extracting file, a package).\n"
    "The DOS build (LZH.EXE) has l v e x t p only.\n"
    "\n"
    "switches: '/' or '-', anywhere after the command; several may share one\n"
    "prefix (/p1m1c1a1n2); a letter alone turns its switch on, or off if it is on.\n"
    "Only an argument made of switch letters and values alone is a switch: any\n"
    "other (/tmp/x.lzh, -NAME.TXT) is a path, and so is every argument after --.\n"
    "  /x1  l: the full stored path, two lines per entry; e: extract with\n"
    "       directories; a always stores paths\n"
    "  /p1  a NAME must match the whole stored path; without it a NAME without a\n"
    "       directory matches that file in any directory\n"
    "  /m1  overwrite existing files; without /m an existing file is skipped\n"
    "       (lzh never asks)\n"
    "  /m2  extract a name that exists already under the first free extension\n"
    "       .000-.999\n"
    "  /c   accepted, no effect: e and x never compare dates\n"
    "  /a1  set the stored attributes (read-only, hidden, system; on Linux\n"
    "       read-only only); every entry is extracted with or without it\n"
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
    "paths: without DOS_DRIVES they are host paths: absolute or relative, .. as\n"
    "anywhere, names spelt exactly; ARCHIVE without an extension is NAME.LZH or\n"
    "NAME.lzh when one exists, else NAME when it exists, else NAME.lzh; BASEDIR\n"
    "ends in / or \\ or is a directory that exists. With DOS_DRIVES\n"
    "(C=/home/ann/dos;D=/media/stick) they are DOS paths (C:\\APP\\PACK.LZH) through\n"
    "that drive map, in any case; .. stops at a drive's root; ARCHIVE gets .LZH;\n"
    "BASEDIR ends in \\, / or :.\n"
    "a stores each path relative to its parent (DIR/. : what DIR holds), host paths\n"
    "as spelt, DOS paths in upper case, as -lh5- or the /o method (-lh0- when that\n"
    "is not smaller), and expands * and ? in the last part of a path itself when\n"
    "the shell has not.\n"
    "A NAME may use \\ or / and the wildcards * and ?; case is ignored. A NAME\n"
    "without wildcards that is matched against the whole stored path stands for\n"
    "one entry: e and x take the first entry of that path and stop reading the\n"
    "archive once every such NAME is found.\n"
    "\n"
    "exit status: 0 done; 1 an entry failed or was skipped; 2 fatal error;\n"
    "3 the new archive could not take the place of the old one\n";

}  // namespace

// Settles the path style, parses the arguments, adapts them to host paths where those apply, and
// hands the finished CommandLine to one of three runners. The runner's result is returned
// unchanged as the exit status of the process, so a script or the installer sees exactly what the
// command reported.
int main(int argc, char** argv) {
  lzhtool::CommandLine line;
  std::string error;
  // Comes before parsing because the choice between host paths and the drive map has to stand
  // before any path is resolved. The answer is kept, since the second host-path step needs a
  // filled command line and can only follow the parse.
  const bool hostPaths = lzhtool::UseHostPathsWithoutDriveMap();
  // Help and errors return from inside the switch, so the code below it runs only for kRun and can
  // rely on a completely parsed line.
  switch (lzhtool::ParseCommandLine(argc, argv, line, error)) {
    case lzhtool::ParseResult::kHelp:
      platform::WriteOut(kHelp);
      return lzhtool::kDone;
    case lzhtool::ParseResult::kError:
      // The particular fault comes first, then the general usage line. Both go to standard error,
      // which keeps standard output free for what a caller may be capturing, such as a listing or
      // the bytes that p prints.
      platform::WriteErr("lzh: " + error + "\n");
      platform::WriteErr(kUsage);
      return lzhtool::kFatal;
    case lzhtool::ParseResult::kRun:
      break;
  }
  // Has to precede the dispatch, because RunList opens line.archive just as it finds it. For
  // example, PACK becomes PACK.LZH when that file exists, and for e and x an existing directory
  // after the archive becomes the target. Under a drive map the line stays as the parser left it.
  if (hostPaths) lzhtool::FitToHostPaths(line);
  // Only the letter l is compared, so a v command gets here as l with its x switch at 1, the value
  // that RunList tests for the two-line form.
  if (line.command == 'l') return lzhtool::RunList(line);
  // Commands that write an archive are split off before the final return, which takes whatever is
  // left.
  if (lzhtool::ChangesArchive(line.command)) return lzhtool::RunUpdate(line);
  // Reached by e, x, t and p without a further test of the letter. A new command that the parser
  // accepts needs its own branch above, or it would run as an extraction.
  return lzhtool::RunExtract(line);
}
