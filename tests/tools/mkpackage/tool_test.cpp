// The command itself: the manifest, the defaults beside the tool, help and usage, progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.h"

namespace mkpackage_test {
namespace {

// The second file is larger than 64 KB, and the two add up to 70,007 bytes, a total the progress
// test relies on.
void Product(const fs::path& dir) {
  WriteFile(dir / "SETUP.EXE", "program");
  WriteFile(dir / "DATA" / "A.DAT", std::string(70000, 'a'));
}

// Relative paths in the manifest must be resolved against the manifest's own directory, src, and
// not against the directory the test runs in. Thus ../out/MANI.EXE lands in out beside src. The
// title is given in both places to show which one wins.
TEST(Manifest, SettingsComeFromItAndTheCommandLineWins) {
  TempDir dir;
  Product(dir / "src" / "product");
  WriteFile(dir / "src" / "tools" / "stub", FakeStub());
  WriteFile(dir / "src" / "tools" / "lzh", FakeArchiver());
  WriteFile(dir / "src" / "README", "first\n\tindented\n");
  WriteFile(dir / "src" / "app.ini",
            "; paths are relative to this file\n"
            "product = Manifest name\n"
            "title = Manifest title\n"
            "default-dir = C:\\MANI\n"
            "start = SETUP\n"
            "readme = README\n"
            "stub = tools/stub\n"
            "archiver = tools/lzh\n"
            "product-dir = product\n"
            "output = ../out/MANI.EXE\n");
  fs::create_directories(dir / "out");
  RunResult built = Mkpackage(
      {"--manifest", (dir / "src" / "app.ini").string(), "--title", "Command-line title"});
  ASSERT_EQ(built.status, 0) << built.err;
  fs::path package = dir / "out" / "MANI.EXE";
  Inspected view = ParseInspect(Mkpackage({"inspect", package.string()}).out);
  EXPECT_EQ(view.fields["ProductName"], "Manifest name");
  EXPECT_EQ(view.fields["ScreenTitle"], "Command-line title");
  EXPECT_EQ(view.fields["DefaultDir"], "C:\\MANI");
  EXPECT_EQ(view.fields["StartCommand"], "SETUP");
  // There is no base path here, so the archive's common directory comes from the last part of
  // default-dir, C:\MANI.
  EXPECT_EQ(view.entries.count("MANI/DATA/A.DAT"), 1u);
  auto [offset, length] = view.segments.at("read-me");
  // The read-me is converted on its way in: line feeds become CR LF, and a tab at the start of a
  // line becomes eight blanks.
  EXPECT_EQ(ReadFile(package).substr(offset, length), "first\r\n        indented\r\n");
  EXPECT_EQ(Mkpackage({"verify", package.string()}).status, 0);
}

TEST(Defaults, StubAndArchiverBesideTheToolAndTheNameFromTheOutput) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  // The tool is copied so that the stub and lzh placed next to it are the ones it finds. The copy
  // must be run by its own path; Mkpackage would run the program at its usual place.
  fs::copy_file(MkpackagePath(), dir / "bin" / "mkpackage");
  WriteFile(dir / "bin" / "stub", FakeStub());
  WriteFile(dir / "bin" / "lzh", FakeArchiver());
  Product(dir / "product");
  fs::path package = dir / "setup.exe";
  RunResult built = RunProgram((dir / "bin" / "mkpackage").string(),
                               {(dir / "product").string(), "-o", package.string(), "--product",
                                "P", "--base-path", "C:\\P"});
  ASSERT_EQ(built.status, 0) << built.err;
  Inspected view = ParseInspect(Mkpackage({"inspect", package.string()}).out);
  // The output was given as setup.exe; the name stored in the package is its upper-case form.
  EXPECT_EQ(view.fields["name"], "SETUP.EXE");
  EXPECT_EQ(view.fields["StubLength"], std::to_string(FakeStub().size()));
  // No --default-dir was passed, so the base path fills in for it.
  EXPECT_EQ(view.fields["DefaultDir"], "C:\\P");
  EXPECT_EQ(view.segments.at("archiver").second, FakeArchiver().size());
  EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
      << "bin, product and the package, and no temporary file";
}

TEST(Defaults, AFailedBuildKeepsAnOlderPackage) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Product(dir / "product");
  WriteFile(dir / "SETUP.EXE", "the package of yesterday");
  // The product name has 41 characters, one over the limit of 40, so this call is turned down for
  // its options. The next call has good options and gets as far as the archiver that does not
  // exist. Both must leave the old package alone.
  RunResult refused =
      Mkpackage({(dir / "product").string(), "-o", (dir / "SETUP.EXE").string(), "--product",
                 std::string(41, 'x'), "--base-path", "C:\\P", "--stub", (dir / "stub").string(),
                 "--archiver", (dir / "nothing").string()});
  EXPECT_EQ(refused.status, 1);
  RunResult failed = Mkpackage({(dir / "product").string(), "-o", (dir / "SETUP.EXE").string(),
                                "--product", "P", "--base-path", "C:\\P", "--stub",
                                (dir / "stub").string(), "--archiver", (dir / "nothing").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("archiver " + (dir / "nothing").string() + ": cannot be read"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(ReadFile(dir / "SETUP.EXE"), "the package of yesterday");
  // The stub, lzh, product and the old SETUP.EXE: a fifth entry would be a leftover temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// Stopped while it writes, the build takes its temporary file with it.
TEST(Defaults, AnInterruptedBuildLeavesNothing) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  // 32 MB of data that hardly compresses keep the build busy long enough for the polling below to
  // catch it at work.
  std::string noise(32 << 20, '\0');
  uint32_t state = 1;
  // A linear congruential generator whose state wraps at 32 bits. Its low bits repeat quickly, so
  // the byte is taken from bits 23 to 30: the first state, 1103527590, gives 131.
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245 + 12345) >> 23);
  WriteFile(dir / "product" / "NOISE.BIN", noise);
  // The output gets a directory to itself, so that anything appearing in it is the build's doing.
  // The second round also depends on the first leaving it empty.
  fs::create_directories(dir / "out");
  for (int signal : {SIGINT, SIGTERM}) {
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      // Silences the child's standard error, so its messages do not mix with the test's output.
      dup2(null, 2);
      std::string program = MkpackagePath();
      std::vector<std::string> args = {program,       (dir / "product").string(),
                                       "-o",          (dir / "out" / "SETUP.EXE").string(),
                                       "--product",   "P",
                                       "--base-path", "C:\\P",
                                       "--stub",      (dir / "stub").string(),
                                       "--archiver",  (dir / "lzh").string()};
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the parent.
      _exit(127);
    }
    bool writing = false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs. The loop thus ends either when a
    // file shows up in out or when the child has ended by itself.
    while (!writing && waitpid(child, &status, WNOHANG) == 0) {
      writing = !fs::is_empty(dir / "out");
      if (!writing) usleep(200);
    }
    // Must come before the kill: if nothing was seen, waitpid has already reaped the child and its
    // process id no longer belongs to it.
    ASSERT_TRUE(writing) << "the build ended before its temporary file was seen";
    kill(child, signal);
    waitpid(child, &status, 0);
    // The build has to die of the signal itself, so that its caller can tell an interruption from
    // an ordinary failure; cleaning up and then exiting with a status does not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // The message is evaluated only when the check fails, and then there is an entry to name.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << fs::directory_iterator(dir / "out")->path();
  }
}

TEST(Help, DocumentsEveryOptionWithItsLimit) {
  RunResult help = Mkpackage({"--help"});
  ASSERT_EQ(help.status, 0);
  struct Case {
    const char* option;
    const char* limit;
  } cases[] = {
      {"--product", "at most 40"},
      {"--title", "at most 40"},
      {"--default-dir", "at most 25"},
      {"--base-path", "at most 25"},
      {"--start", "at most 8"},
      {"--hint", "at most 30"},
      {"--readme", "327,679,999"},
      {"--archiver", "327,679,999"},
      {"--colours", "0 to 255"},
      {"--colour-mode", "-32768 to 32767"},
      {"--name", "8.3"},
      {"--no-start", ""},
      {"--stub", ""},
      {"--manifest", ""},
      {"--long-names", ""},
      {"--follow-links", ""},
      {"--quiet", ""},
      {"--method", "lh5"},
  };
  EXPECT_NE(help.out.find("at most 8,191 files"), std::string::npos);
  // An empty limit is found in any text, so for those options only the presence of the entry is
  // tested.
  for (const auto& [option, limit] : cases) {
    size_t at = help.out.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    // An entry reaches to the start of the next option. For the last one next is npos, and substr
    // then takes the rest of the text.
    size_t next = help.out.find("\n  --", at + 1);
    EXPECT_NE(help.out.substr(at, next - at).find(limit), std::string::npos) << option;
  }
}

TEST(Usage, AWrongCallGetsTheUsageLine) {
  // No arguments, an unknown option, a subcommand without its package, and one with a package too
  // many. Status 2 sets these apart from a failed build, which gives 1.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--frobnicate"}, {"inspect"}, {"verify", "a", "b"}}) {
    RunResult result = Mkpackage(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("usage: mkpackage"), std::string::npos) << result.err;
  }
}

// Runs mkpackage with its standard error on a terminal; returns what the terminal showed.
std::string OnTerminal(const std::vector<std::string>& args) {
  int master = -1;
  // The child gets the terminal as standard input, output and error, so whatever it prints on
  // standard output is caught as well.
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<char*> argv;
    std::string program = MkpackagePath();
    argv.push_back(program.data());
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reading goes on until the child closes its side, which shows up as 0 or, on Linux, as an
  // error; both end the loop. It comes before waitpid because a child blocked on a full terminal
  // buffer would never exit.
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return shown;
}

TEST(Progress, ABarOnATerminalUnlessQuiet) {
  TempDir dir;
  WriteFile(dir / "stub", FakeStub());
  WriteFile(dir / "lzh", FakeArchiver());
  Product(dir / "product");
  std::vector<std::string> args = {(dir / "product").string(),
                                   "-o",
                                   (dir / "SETUP.EXE").string(),
                                   "--product",
                                   "P",
                                   "--base-path",
                                   "C:\\P",
                                   "--stub",
                                   (dir / "stub").string(),
                                   "--archiver",
                                   (dir / "lzh").string()};
  std::string shown = OnTerminal(args);
  // A finished bar for 70,007 bytes: divided by 1024 that is 68.37, shown as 68.4 KB.
  EXPECT_NE(shown.find("compressing [##############################] 68.4 KB of 68.4 KB"),
            std::string::npos)
      << shown;
  args.push_back("--quiet");
  EXPECT_EQ(OnTerminal(args), "");
}

}  // namespace
}  // namespace mkpackage_test

namespace mkpackage_test {
namespace {

// The real installer carries its patch record once and unpatched; the real archiver lists the
// archive in the form the installer reads and finds every CRC right.
TEST(RealPrograms, PackageOfTheRealStubAndArchiver) {
#if defined(REAL_STUB) && defined(REAL_LZH)
  // Built only when both REAL_STUB and REAL_LZH are defined, as paths of the two programs;
  // otherwise the test reports itself as skipped.
  TempDir dir;
  WriteFile(dir / "product" / "GO.EXE", "#!/bin/sh\necho installed\n");
  WriteFile(dir / "product" / "DOCS" / "A.TXT", std::string(30000, 'a'));
  fs::create_directories(dir / "product" / "EMPTY");
  fs::path package = dir / "GO.EXE";
  RunResult built = Mkpackage({(dir / "product").string(), "-o", package.string(), "--product",
                               "Go", "--default-dir", "C:\\GO", "--start", "GO", "--stub",
                               REAL_STUB, "--archiver", REAL_LZH});
  ASSERT_EQ(built.status, 0) << built.err;
  RunResult verified = Mkpackage({"verify", package.string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  Inspected view = ParseInspect(Mkpackage({"inspect", package.string()}).out);
  EXPECT_EQ(view.fields["StubLength"], std::to_string(fs::file_size(REAL_STUB)));
  auto [offset, length] = view.segments.at("archive");
  // The archive is cut out into a file of its own, so the real archiver reads just that segment.
  WriteFile(dir / "CUT.LZH", ReadFile(package).substr(offset, length));
  // As the installer runs it: with a drive map, whose DOS paths give the listing its CR LF lines.
  RunResult listed = RunProgram(
      "env", {"DOS_DRIVES=C=" + dir.path().string(), REAL_LZH, "l", "/x1", "CUT.LZH"}, dir.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Each path is looked for together with its CR LF, so trailing text or a bare line feed after it
  // fails. EMPTY is listed through its marker file.
  for (const char* path : {"GO/GO.EXE\r\n", "GO/DOCS/A.TXT\r\n", "GO/EMPTY/~EMPTY.DIR\r\n"})
    EXPECT_NE(listed.out.find(path), std::string::npos) << path << " not in\n" << listed.out;
  EXPECT_EQ(RunProgram(REAL_LZH, {"t", "CUT.LZH"}, dir.path()).status, 0);
#else
  GTEST_SKIP() << "the stub and the archiver are not part of this build";
#endif
}

}  // namespace
}  // namespace mkpackage_test
