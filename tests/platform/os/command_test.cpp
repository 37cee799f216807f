// The command interpreter: COMSPEC, and the built-in one with its redirection, program search,
// batch files and COPY. The probe program reports what it was given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace os_test {
namespace {

// Runs DOS command lines through platform::RunCommand and judges them by the files left on the
// host, the error left in LastError and the report of a probe program. Before a test body runs,
// the fixture builds C:\Target on top of the drives of DrivesTest, installs the probe there as
// TOOL.EXE and makes it the current directory, so bare names in the commands resolve there. Most
// tests redirect into OUT.TXT and read it back with Out(). Tests that need the screen output or a
// changed PATH run the command inside InChild, and the last ones replace the host hooks to watch
// or take over the call.
class CommandTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    MakeHostDir(Host("c/Target"));
    InstallProbe(Host("c/Target/TOOL.EXE"));
    // The DOS name is upper case while the host directory is Target: look-up ignores case, and
    // reports must still show the host's spelling.
    ASSERT_TRUE(platform::ChangeDirectory("\\TARGET"));
  }
  // Reads the file anew at each call and by its host path, so it shows the latest command's output
  // whatever the current DOS directory is.
  std::string Out() { return ReadHostFile(Host("c/Target/OUT.TXT")); }
};

// The newline ties the match to the end of a line, so "arg=first" does not match "arg=first2"; the
// start is left open. A line holding inner newlines checks that several report lines follow each
// other directly. Text ending in CR LF does not match unless the CR is given.
bool Has(const std::string& report, const std::string& line) {
  return report.find(line + "\n") != std::string::npos;
}

// Both C:\Target and D:\Work hold a TOOL.EXE, so the program= line tells which directory was
// searched.
TEST_F(CommandTest, ARedirectedProgramGetsItsArgumentsTheMapAndTheCurrentDirectory) {
  MakeHostDir(Host("d/Work"));
  InstallProbe(Host("d/Work/TOOL.EXE"));
  ASSERT_TRUE(platform::SelectDrive('D'));
  ASSERT_TRUE(platform::ChangeDirectory("\\WORK"));
  ASSERT_TRUE(platform::RunCommand("tool l /x1 \"two words\" > out.txt"));
  std::string report = ReadHostFile(Host("d/Work/out.txt"));
  EXPECT_TRUE(Has(report, "program=" + Host("d/Work/TOOL.EXE"))) << report;
  // The quoted words arrive as one argument without their quotes, and dir= right after the last
  // argument shows that the redirection was taken off the line.
  EXPECT_TRUE(Has(report, "arg=l\narg=/x1\narg=two words\ndir=D:\\Work")) << report;
  // The child's map names the current drive first, so it starts where its parent stands.
  EXPECT_TRUE(Has(report, "drives=D=" + Host("d") + ";C=" + Host("c"))) << report;
}

TEST_F(CommandTest, RedirectionReplacesAppendsAndKnowsTheNullDevice) {
  WriteHostFile(Host("c/Target/OUT.TXT"), "previous content that is longer than the report");
  // Without blanks around it, > still ends the argument. The lower-case name must open the
  // existing OUT.TXT, because Out() reads exactly that host name.
  ASSERT_TRUE(platform::RunCommand("TOOL first>out.txt"));  // the existing name, any case
  EXPECT_TRUE(Has(Out(), "arg=first")) << Out();
  EXPECT_EQ(Out().find("previous"), std::string::npos);
  ASSERT_TRUE(platform::RunCommand("TOOL second >> OUT.TXT"));
  EXPECT_TRUE(Has(Out(), "arg=first"));
  EXPECT_TRUE(Has(Out(), "arg=second"));
  ASSERT_TRUE(platform::RunCommand("TOOL third > NUL"));
  // NUL stays the null device with an extension added, so neither name may appear as a host file.
  ASSERT_TRUE(platform::RunCommand("TOOL fourth > nul.lst"));
  EXPECT_FALSE(HostExists(Host("c/Target/NUL")));
  EXPECT_FALSE(HostExists(Host("c/Target/nul.lst")));
  EXPECT_EQ(Out().find("third"), std::string::npos);

  // With both directions on one line, the input has to be open for reading while the output
  // replaces the old OUT.TXT.
  WriteHostFile(Host("c/Target/IN.TXT"), "from the file");
  ASSERT_TRUE(platform::RunCommand("TOOL cat < IN.TXT > OUT.TXT"));
  EXPECT_NE(Out().find("from the file"), std::string::npos) << Out();
}

TEST_F(CommandTest, ARedirectionThatCannotBeMadeRunsNothing) {
  WriteHostFile(Host("elsewhere.txt"), "keep");
  // The link sits inside drive C but points outside it, so opening it for output would change a
  // file that does not belong to the drive.
  ASSERT_EQ(symlink(Host("elsewhere.txt").c_str(), Host("c/Target/LINK.TXT").c_str()), 0);
  struct Case {
    const char* line;
    int16_t error;
  };
  // Each line fails for its own reason: a link as target, a missing directory, a drive not in the
  // map, a missing input file, and a > with no name after it.
  const Case cases[] = {
      {"TOOL > LINK.TXT", platform::kPathAccessError},
      {"TOOL >> LINK.TXT", platform::kPathAccessError},
      {"TOOL > \\NODIR\\OUT.TXT", platform::kPathNotFound},
      {"TOOL > E:\\OUT.TXT", platform::kDeviceUnavailable},
      {"TOOL < MISSING.TXT", platform::kFileNotFound},
      {"TOOL >", platform::kIllegalFunction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears what the case before left, so that the error checked below can only come from this
    // line.
    platform::ClearError();
    EXPECT_FALSE(platform::RunCommand(c.line));
    EXPECT_EQ(platform::LastError(), c.error);
  }
  // Neither > nor >> may have emptied or extended the file behind the link.
  EXPECT_EQ(ReadHostFile(Host("elsewhere.txt")), "keep");
}

TEST_F(CommandTest, ProgramsAreFoundAsComThenExeThenBat) {
  struct Case {
    std::vector<const char*> present;  // in the current directory, besides nothing else
    const char* command;
    const char* ran;  // the file that ran, nullptr when nothing may run
  };
  // A bare name tries the extensions in order, while a written extension picks that file alone:
  // X.BAT runs even with X.COM beside it.
  const Case cases[] = {
      {{"X.COM", "X.EXE", "X.BAT"}, "X", "X.COM"},
      {{"X.EXE", "X.BAT"}, "x", "X.EXE"},
      {{"X.BAT"}, "X", "X.BAT"},
      {{"X.COM", "X.EXE", "X.BAT"}, "X.BAT", "X.BAT"},
      {{"X.COM", "X.EXE"}, "X.exe", "X.EXE"},
      {{"X"}, "X", nullptr},  // DOS runs nothing without one of the three extensions
      {{"X.TXT"}, "X.TXT", nullptr},
      {{}, "X", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    MakeHostDir(Host("c/Try"));
    for (const char* file : c.present) {
      // Every other name gets the runnable probe, even X and X.TXT, so those two are refused for
      // their names and not for their contents.
      if (std::string(file) == "X.BAT") {
        WriteHostFile(Host("c/Try/X.BAT"),
                      "@ECHO OFF\r\nREM a batch file\r\nECHO ran=X.BAT %1\r\n");
      } else {
        InstallProbe(Host("c/Try/") + file);
      }
    }
    // Needed in each round, since the directory is removed at the end of the loop and made again.
    ASSERT_TRUE(platform::ChangeDirectory("C:\\TRY"));
    platform::ClearError();
    bool ok = platform::RunCommand(std::string(c.command) + " arg > OUT.TXT");
    std::string out = ReadHostFile(Host("c/Try/OUT.TXT"));
    if (!c.ran) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(platform::LastError(), platform::kFileNotFound);
    } else if (std::string(c.ran) == "X.BAT") {
      EXPECT_TRUE(ok);
      // Compared whole, because ECHO ends its line with CR LF. It also shows that @ECHO OFF and
      // REM print nothing and that %1 became arg.
      EXPECT_EQ(out, "ran=X.BAT arg\r\n");
    } else {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(Has(out, "program=" + Host("c/Try/") + c.ran)) << out;
    }
    // Leaves no file behind that the next case's search could find.
    std::filesystem::remove_all(Host("c/Try"));
  }
}

// The installer runs its archiver by the same full path once per file, and each run may change
// any directory: every run finds the program as it is then. The pause lets the directory's
// times fall behind the clock, so that what a look-up learnt may be kept for the next one.
TEST_F(CommandTest, AProgramNamedByItsFullPathIsFoundAsItIsAtEachRun) {
  // The report goes to drive D so that writing it does not touch the times of C:\Target, the
  // directory being looked up.
  const std::string line = "C:\\TARGET\\TOOL arg > D:\\OUT.TXT";
  // Turns a run into one string to compare: the name of the file that ran, or the refusal with its
  // error number. The name starts after "program=" (8 characters) and the directory, and TOOL.EXE
  // and TOOL.COM are both 8 characters long.
  auto ran = [&]() -> std::string {
    platform::ClearError();
    if (!platform::RunCommand(line)) return "refused " + std::to_string(platform::LastError());
    const std::string report = ReadHostFile(Host("d/OUT.TXT"));
    const size_t at = report.find("program=" + Host("c/Target/"));
    if (at == std::string::npos) return "no report: " + report;
    return report.substr(at + 8 + Host("c/Target/").size(), 8);
  };
  auto settle = [] { usleep(30 * 1000); };
  settle();
  EXPECT_EQ(ran(), "TOOL.EXE");
  EXPECT_EQ(ran(), "TOOL.EXE");
  // No pause follows, so a change made right after a successful look-up must be seen too.
  InstallProbe(Host("c/Target/TOOL.COM"));  // .COM comes first
  EXPECT_EQ(ran(), "TOOL.COM");
  settle();
  EXPECT_EQ(ran(), "TOOL.COM");
  // Rewritten in place: the directory stays as it was, the file does not.
  WriteHostFile(Host("c/Target/TOOL.COM"), std::string("MZ\x90\0\3\0\0\0", 8));
  // TOOL.EXE is still there, but the search stops at the .COM it finds: a bad file is refused, not
  // passed over.
  EXPECT_EQ(ran(), "refused " + std::to_string(platform::kBadFileMode));
  ASSERT_EQ(unlink(Host("c/Target/TOOL.COM").c_str()), 0);
  settle();
  EXPECT_EQ(ran(), "TOOL.EXE");
  ASSERT_EQ(rename(Host("c/Target").c_str(), Host("c/Moved").c_str()), 0);
  EXPECT_EQ(ran(), "refused " + std::to_string(platform::kFileNotFound));
}

TEST_F(CommandTest, AFileThatIsNoHostProgramIsRefused) {
  // The length is given because the bytes contain zeros; without it the string would end after
  // three bytes.
  WriteHostFile(Host("c/Target/DOSPROG.EXE"), std::string("MZ\x90\0\3\0\0\0", 8));
  EXPECT_FALSE(platform::RunCommand("DOSPROG"));
  EXPECT_EQ(platform::LastError(), platform::kBadFileMode);
  // A program unpacked without execute permission still runs: DOS has no such permission.
  InstallProbe(Host("c/Target/PLAIN.EXE"));
  chmod(Host("c/Target/PLAIN.EXE").c_str(), 0644);
  ASSERT_TRUE(platform::RunCommand("PLAIN > OUT.TXT"));
  EXPECT_TRUE(Has(Out(), "dir=C:\\Target")) << Out();
}

TEST_F(CommandTest, NothingOfTheLineReachesAShell) {
  // The line is split at blanks only, so "$(touch PWNED)" becomes the two arguments "$(touch" and
  // "PWNED)". Of all these signs only > has a meaning.
  ASSERT_TRUE(platform::RunCommand("TOOL a;b $(touch PWNED) `touch PWNED2` | x & y > OUT.TXT"));
  std::string out = Out();
  for (const char* arg : {"arg=a;b", "arg=$(touch", "arg=PWNED)", "arg=`touch", "arg=PWNED2`",
                          "arg=|", "arg=x", "arg=&", "arg=y"})
    EXPECT_TRUE(Has(out, arg)) << arg << "\n" << out;
  // A command substitution would leave PWNED; the names with ")" or a backquote would come from
  // running touch on the split words.
  EXPECT_FALSE(HostExists(Host("c/Target/PWNED")));
  EXPECT_FALSE(HostExists(Host("c/Target/PWNED)")));
  EXPECT_FALSE(HostExists(Host("c/Target/PWNED2`")));
}

TEST_F(CommandTest, LinesOfMoreThan124CharactersAreNotRun) {
  // The head is 15 characters, so 109 letters fill the line to 124: the redirection counts towards
  // the limit. It stands before the argument, which must still reach the program.
  std::string head = "TOOL > OUT.TXT ";
  std::string exact = head + std::string(124 - head.size(), 'a');
  ASSERT_EQ(exact.size(), 124u);
  ASSERT_TRUE(platform::RunCommand(exact));
  EXPECT_TRUE(Has(Out(), "arg=" + std::string(124 - head.size(), 'a')));
  // Removed so that a file found after the longer line could only come from that line.
  ASSERT_EQ(unlink(Host("c/Target/OUT.TXT").c_str()), 0);
  EXPECT_FALSE(platform::RunCommand(exact + "a"));
  EXPECT_EQ(platform::LastError(), platform::kIllegalFunction);
  EXPECT_FALSE(HostExists(Host("c/Target/OUT.TXT")));
  setenv("COMSPEC", OS_PROBE, 1);  // the limit is the same for COMSPEC
  EXPECT_FALSE(platform::RunCommand(exact + "a"));
  EXPECT_FALSE(HostExists(Host("c/Target/OUT.TXT")));
}

TEST_F(CommandTest, ComspecGetsTheWholeLineAfterSlashC) {
  InstallProbe(Host("c/SHELL.COM"));
  struct Case {
    std::string comspec;
    std::string program;
  };
  // COMSPEC may be a host path or a DOS path in any case; the DOS path must be resolved to the
  // host file.
  const Case cases[] = {{OS_PROBE, OS_PROBE}, {"C:\\shell.com", Host("c/SHELL.COM")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec);
    setenv("COMSPEC", c.comspec.c_str(), 1);
    int status = 0;
    // As the redirection is not carried out here, the probe's report goes to standard output,
    // where InChild collects it. The whole line must arrive as a single argument after /C.
    std::string out =
        InChild([] { return std::to_string(platform::RunCommand("TOOL a > B.TXT")); }, &status);
    EXPECT_TRUE(Has(out, "program=" + c.program + "\narg=/C\narg=TOOL a > B.TXT")) << out;
    EXPECT_FALSE(HostExists(Host("c/Target/B.TXT")));  // redirection is the interpreter's
  }
  // A COMSPEC that cannot be found is an error; the built-in interpreter does not step in,
  // although TOOL.EXE is there.
  setenv("COMSPEC", "C:\\MISSING.COM", 1);
  EXPECT_FALSE(platform::RunCommand("TOOL"));
  EXPECT_EQ(platform::LastError(), platform::kFileNotFound);
}

TEST_F(CommandTest, CopyToThePrinterAppendsToDosPrnAndSaysNothingToNul) {
  std::string printer = Host("printer.out");
  setenv("DOS_PRN", printer.c_str(), 1);
  WriteHostFile(Host("c/Target/READTHIS.INS"), "line one\r\nline two\r\n");
  int status = 0;
  std::string said = InChild(
      [] {
        return std::to_string(platform::RunCommand("COPY READTHIS.INS PRN > NUL")) +
               std::to_string(platform::RunCommand("copy readthis.ins prn > nul"));
      },
      &status);
  EXPECT_EQ(said, "11");  // the messages went to NUL, not to the screen
  EXPECT_EQ(ReadHostFile(printer), "line one\r\nline two\r\nline one\r\nline two\r\n");
  // On the printer a single > adds to what is there, unlike > on a file.
  ASSERT_TRUE(platform::RunCommand("TOOL printed > PRN"));
  EXPECT_NE(ReadHostFile(printer).find("line two\r\nprogram="), std::string::npos);
  EXPECT_TRUE(Has(ReadHostFile(printer), "arg=printed"));
  EXPECT_FALSE(HostExists(Host("c/Target/NUL")));
  EXPECT_FALSE(HostExists(Host("c/Target/PRN")));
}

// Without DOS_PRN the printer is the spooler: lp on the PATH gets the text on its input, and
// COPY waits for it to take everything.
TEST_F(CommandTest, CopyToThePrinterFeedsTheSpooler) {
  const std::string bin = Host("spooler-bin");
  MakeHostDir(bin);
  const std::string spooled = Host("spooled.out");
  // The script names /bin/cat in full because the PATH it runs with holds only this directory.
  WriteHostFile(bin + "/lp",
                "#!/bin/sh\necho 'request id is lp-1'\nexec /bin/cat > '" + spooled + "'\n");
  ASSERT_EQ(chmod((bin + "/lp").c_str(), 0755), 0);
  WriteHostFile(Host("c/Target/READTHIS.INS"), "line one\r\nline two\r\n");
  // PATH is changed inside the child, so the tests that follow keep their own.
  const std::string ran = InChild([&] {
    setenv("PATH", bin.c_str(), 1);
    return std::to_string(platform::RunCommand("COPY READTHIS.INS PRN > OUT.TXT"));
  });
  EXPECT_EQ(ran, "1");
  EXPECT_EQ(ReadHostFile(spooled), "line one\r\nline two\r\n");
  EXPECT_NE(Out().find("1 file(s) copied"), std::string::npos) << Out();
  EXPECT_EQ(Out().find("request id"), std::string::npos) << Out();  // the spooler's chatter
}

TEST_F(CommandTest, CopyWithoutAPrinterReportsAWriteFault) {
  WriteHostFile(Host("c/Target/A.TXT"), "text");
  // This directory is never made, so a search of the PATH finds no lp.
  std::string empty = Host("empty-path");
  std::string ran = InChild([&] {
    setenv("PATH", empty.c_str(), 1);  // no spooler to be found
    return std::to_string(platform::RunCommand("COPY A.TXT PRN > OUT.TXT"));
  });
  EXPECT_EQ(ran, "1");
  EXPECT_NE(Out().find("Write fault error writing device PRN"), std::string::npos) << Out();
  EXPECT_NE(Out().find("0 file(s) copied"), std::string::npos) << Out();
}

TEST_F(CommandTest, CopyCopiesFilesIntoFilesAndDirectories) {
  WriteHostFile(Host("c/Target/Source.Txt"), "payload");
  struct stat before {};
  ASSERT_EQ(stat(Host("c/Target/Source.Txt").c_str(), &before), 0);
  // A date far in the past, so that a copy stamped with the current time would differ from it.
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("c/Target/Source.Txt").c_str(), old, 0), 0);
  MakeHostDir(Host("d/Into"));
  ASSERT_TRUE(platform::RunCommand("COPY source.txt COPY.TXT > OUT.TXT"));
  EXPECT_NE(Out().find("1 file(s) copied"), std::string::npos) << Out();
  // Into a directory, the copy takes the name as the host spells it, Source.Txt, not as the
  // command wrote it. The next line gives a new name, which keeps the spelling of the command.
  ASSERT_TRUE(platform::RunCommand("COPY /B SOURCE.TXT D:\\INTO > NUL"));
  ASSERT_TRUE(platform::RunCommand("COPY C:\\TARGET\\SOURCE.TXT D:\\Into\\Named.Txt > NUL"));
  EXPECT_EQ(ReadHostFile(Host("c/Target/COPY.TXT")), "payload");
  EXPECT_EQ(ReadHostFile(Host("d/Into/Source.Txt")), "payload");
  EXPECT_EQ(ReadHostFile(Host("d/Into/Named.Txt")), "payload");
  struct stat copied {};
  ASSERT_EQ(stat(Host("d/Into/Named.Txt").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtime, 1000000000);  // COPY keeps the file's date and time
}

TEST_F(CommandTest, CopyNeverDestroysItsSource) {
  WriteHostFile(Host("c/Target/SELF.TXT"), "precious");
  WriteHostFile(Host("outside.txt"), "outside");
  ASSERT_EQ(symlink(Host("outside.txt").c_str(), Host("c/Target/LINK.TXT").c_str()), 0);
  struct Case {
    const char* line;
    const char* message;
  };
  // In the second case the missing target means the current directory, which leads back to the
  // source itself.
  const Case cases[] = {
      {"COPY SELF.TXT self.txt > OUT.TXT", "File cannot be copied onto itself"},
      {"COPY SELF.TXT > OUT.TXT", "File cannot be copied onto itself"},
      {"COPY SELF.TXT LINK.TXT > OUT.TXT", "File creation error"},
      {"COPY MISSING.TXT X.TXT > OUT.TXT", "File not found - MISSING.TXT"},
      {"COPY > OUT.TXT", "Required parameter missing"},
      {"COPY SELF.TXT Q:\\X.TXT > OUT.TXT", "Invalid drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(platform::RunCommand(c.line));  // COPY ran; its failure is its own message
    EXPECT_NE(Out().find(c.message), std::string::npos) << Out();
  }
  EXPECT_EQ(ReadHostFile(Host("c/Target/SELF.TXT")), "precious");
  EXPECT_EQ(ReadHostFile(Host("outside.txt")), "outside");
  EXPECT_FALSE(HostExists(Host("c/Target/X.TXT")));
}

TEST_F(CommandTest, BatchFilesRunTheirLinesWithArguments) {
  // Covers a label, %1 and %2, %% for a single percent sign, and an unknown command. The byte 0x1A
  // ends the file, so the line after it must not run.
  WriteHostFile(Host("c/Target/STEPS.BAT"),
                "@echo off\r\n:label\r\ncopy %1 %2\r\nTOOL %%literal %2\r\nMISSING\r\n\x1a"
                "TOOL after-the-end\r\n");
  WriteHostFile(Host("c/Target/A.TXT"), "a");
  // The redirection on the batch file's line collects the output of all its commands, and the
  // unknown command among them does not make the call fail.
  ASSERT_TRUE(platform::RunCommand("STEPS A.TXT B.TXT > OUT.TXT"));
  EXPECT_EQ(ReadHostFile(Host("c/Target/B.TXT")), "a");
  std::string out = Out();
  EXPECT_NE(out.find("1 file(s) copied"), std::string::npos) << out;
  EXPECT_TRUE(Has(out, "arg=%literal\narg=B.TXT")) << out;
  EXPECT_NE(out.find("Bad command or file name"), std::string::npos) << out;
  EXPECT_EQ(out.find("after-the-end"), std::string::npos) << out;

  // The call below returns only if the interpreter puts a bound on batch files calling each other.
  WriteHostFile(Host("c/Target/LOOP.BAT"), "LOOP\r\n");  // calls itself, without end
  EXPECT_TRUE(platform::RunCommand("LOOP"));
}

// LogAround receives nothing but the flag, so the path reaches it through this variable, which
// must be set before a child is started.
std::string aroundLog;

// Opens, appends and closes at each call, so its lines and those of the child land in the one file
// in the order in which they happened.
void LogAround(bool starting) {
  int fd = open(aroundLog.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  std::string line = starting ? "lend\n" : "take back\n";
  EXPECT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  close(fd);
}

TEST_F(CommandTest, TheConsoleIsLentAroundEachChildOnly) {
  aroundLog = Host("c/Target/LOG.TXT");
  platform::host::Hooks().aroundChild = LogAround;
  WriteHostFile(Host("c/Target/A.TXT"), "a");
  ASSERT_TRUE(platform::RunCommand("TOOL inside >> LOG.TXT"));
  ASSERT_TRUE(platform::RunCommand("COPY A.TXT B.TXT > NUL"));  // no child: nothing to lend
  EXPECT_FALSE(platform::RunCommand("MISSING"));
  std::string log = ReadHostFile(aroundLog);
  EXPECT_EQ(log.substr(0, 5), "lend\n");
  EXPECT_NE(log.find("arg=inside\n"), std::string::npos) << log;
  // "take back" and its newline are 10 characters: nothing was written after the console came
  // back.
  EXPECT_EQ(log.substr(log.size() - 10), "take back\n");
  // The search starts past the first "lend" at 0. A second one would mean that COPY or the missing
  // program had called the hook.
  EXPECT_EQ(log.find("lend", 1), std::string::npos) << log;
}

std::string forwarded;
// Noted inside the hook because outputForwarded is set only while the child runs and is false
// again once RunCommand returns.
bool forwardedWhileLent = false;

// What a child writes for the terminal reaches the console's hook, and only that: output the
// command line sends to a file stays there and passes nothing on.
TEST_F(CommandTest, OutputForTheTerminalIsPassedOnThroughTheConsole) {
  auto& hooks = platform::host::Hooks();
  hooks.childOutput = [](std::string_view bytes) { forwarded += bytes; };
  hooks.aroundChild = [](bool starting) {
    if (starting) forwardedWhileLent = platform::host::Hooks().outputForwarded;
  };
  struct Case {
    const char* line;
    bool shown;
  };
  for (const Case& c : {Case{"TOOL shown", true}, Case{"TOOL kept > OUT.TXT", false}}) {
    forwarded.clear();
    forwardedWhileLent = false;
    ASSERT_TRUE(platform::RunCommand(c.line)) << c.line;
    EXPECT_EQ(Has(forwarded, c.shown ? "arg=shown" : "arg=kept"), c.shown) << c.line;
    EXPECT_TRUE(forwardedWhileLent) << c.line;  // standard error still goes to the terminal
    EXPECT_FALSE(hooks.outputForwarded) << c.line;
  }
  EXPECT_TRUE(Has(Out(), "arg=kept"));
}

TEST_F(CommandTest, TheHookStandsInForTheInterpreter) {
  // Static, so that the lambda can reach it without a capture.
  static std::string seen;
  platform::host::Hooks().runCommand = [](std::string_view line) {
    seen = line;
    return true;
  };
  // The hook gets the line with its redirection still in it, and no OUT.TXT is made: nothing is
  // parsed before the hook is asked.
  EXPECT_TRUE(platform::RunCommand("TOOL > OUT.TXT"));
  EXPECT_EQ(seen, "TOOL > OUT.TXT");
  EXPECT_FALSE(HostExists(Host("c/Target/OUT.TXT")));
}

}  // namespace
}  // namespace os_test
