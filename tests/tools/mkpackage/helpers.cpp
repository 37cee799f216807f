/*
 * Creates scratch directories, reads and writes whole files, runs programs and turns the printed
 * output of inspect into maps the tests can query. Mkpackage goes through RunProgram, which
 * captures output in files of a TempDir of its own and hands back the exit status with both
 * streams. A test usually fills a TempDir with WriteFile, builds a package from it and passes the
 * text of an inspect run to ParseInspect. File and directory failures throw, while a failed run is
 * reported through RunResult for the test to judge.
 */
#include "helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace mkpackage_test {

// mkdtemp replaces the X's in the buffer itself, so the string has to be writable and path_ is
// taken from it after the call.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "mkpackage-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps remove_all from throwing on a file it cannot delete; an exception
// leaving a destructor would end the test program.
TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

// Creates missing parent directories and replaces an existing file. A failed open also leaves the
// stream in a failed state, so the one check after the write covers both.
void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An empty file gives an empty string: inserting nothing sets the fail bit on bytes, but str()
// still returns what is there.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Output goes to files rather than pipes, so a program that prints a lot cannot block while the
// parent waits for it.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& cwd) {
  TempDir capture;
  fs::path outPath = capture / "out", errPath = capture / "err";
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The child leaves through _exit, which runs no destructors; otherwise its copy of capture
    // would delete the directory the parent still has to read. Status 126 means the directory
    // change failed, 127 that the program could not be started.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    unsetenv("DOS_DRIVES");  // drive C is the directory the program starts in
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

std::string MkpackagePath() {
  return MKPACKAGE_BINARY;
}

RunResult Mkpackage(const std::vector<std::string>& args, const fs::path& cwd) {
  return RunProgram(MkpackagePath(), args, cwd);
}

// The record starts at 3002, after "MZ" and 3000 letters: 8 bytes of mark, 12 of name, 4 of length
// at +20, then 8 zero bytes. Tests rely on these positions.
std::string FakeStub() {
  std::string stub = "MZ";
  for (int i = 0; i < 3000; ++i) stub += static_cast<char>('a' + i % 26);
  stub += "ZPKSTUB1";
  stub += std::string(12, ' ');
  stub += std::string(4, '\xFF');  // the length of a stub that was never patched
  stub += std::string(8, '\0');
  for (int i = 0; i < 1000; ++i) stub += static_cast<char>(i * 7);
  return stub;
}

std::string FakeArchiver() {
  std::string archiver = "MZ-archiver";
  for (int i = 0; i < 5000; ++i) archiver += static_cast<char>(i * 13 + 1);
  return archiver;
}

// Passes neither --stub nor --archiver itself, so a caller that needs them puts them in options.
// The failure check is not fatal: the path is returned even when nothing was built.
fs::path SmallPackage(const TempDir& dir, const std::vector<std::string>& options) {
  WriteFile(dir / "product" / "ZAM.TXT", "Zam Trove\r\n");
  WriteFile(dir / "product" / "DOCS" / "GUIDE.TXT", std::string(20000, 'g'));
  std::vector<std::string> args = {"--quiet",     "--product", "Zam Trove",
                                   "--base-path", "C:\\ZAM",   "--no-start"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {(dir / "product").string(), "-o", (dir / "ZAMTROVE.EXE").string()});
  const RunResult built = Mkpackage(args, dir.path());
  EXPECT_EQ(built.status, 0) << built.err;
  return dir / "ZAMTROVE.EXE";
}

// Tries the patterns in order, and a line that fits none is skipped, so a new unquoted field is
// lost until kNumber lists its name. For example "  archive  offset 4100  length 300" gives
// segments["archive"] = {4100, 300}.
Inspected ParseInspect(const std::string& out) {
  Inspected result;
  static const std::regex kText(R"re(^  (\w+) +"(.*)"$)re");
  static const std::regex kNumber(R"(^  (ColourMode|ColourBlock|DirCount|StubLength) +(\S+)$)");
  static const std::regex kSegment(R"(^  (\S+(?: \S+)?) +offset +(\d+) +length +(\d+)$)");
  static const std::regex kSizes(R"(^   [-\d ]+$)");
  static const std::regex kEntry(R"(^  (-l..-) +(\d+) +(\d+) +[0-9A-F]{4} +\S+ \S+ +(\S+)$)");
  std::istringstream lines(out);
  std::string line;
  std::smatch match;
  // The matches point into line, so they are copied into result before the next getline overwrites
  // it.
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, kText)) {
      if (match[1] == "DirList")
        result.dirList.push_back(match[2]);
      else
        result.fields[match[1]] = match[2];
    } else if (std::regex_match(line, match, kNumber)) {
      result.fields[match[1]] = match[2];
    } else if (std::regex_match(line, match, kSegment)) {
      result.segments[match[1]] = {std::stoull(match[2]), std::stoull(match[3])};
    } else if (std::regex_match(line, match, kSizes)) {
      std::istringstream numbers(line);
      for (int64_t size; numbers >> size;) result.sizes.push_back(size);
    } else if (std::regex_match(line, match, kEntry)) {
      result.entries[match[4]] = static_cast<uint32_t>(std::stoul(match[2]));
      result.methods[match[4]] = match[1];
    }
  }
  return result;
}

}  // namespace mkpackage_test
