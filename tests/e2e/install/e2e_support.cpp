/*
 * Makes sample product trees, packs them, runs the resulting package and compares directory trees.
 * A tree from SmallProduct or LargeProduct goes to BuildPackage, RunPackage starts the package
 * with its drives and keys given through the environment, and SameTree checks one tree against
 * another. Both launches go through Execute, which waits for the child and returns its exit status
 * with its combined output.
 */
#include "tests/e2e/install/e2e_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace e2e {

using testing_pkg::MakeDirs;
using testing_pkg::ReadFile;
using testing_pkg::WriteFile;

Result Execute(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& cwd) {
  // The output goes through a file, not a pipe: a program that leaves a daemon behind (the
  // tmux server) would hold a pipe open, and reading it would never end.
  Result result;
  char name[] = "/tmp/zp_e2e_output_XXXXXX";
  const int output = mkstemp(name);
  if (output < 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    dup2(output, 1);
    dup2(output, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // putenv keeps the pointer it is given, so each setting gets memory of its own; execv then
    // passes the changed environment on.
    for (const std::string& setting : env) putenv(strdup(setting.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // execv returns only on failure; 127 is what a shell reports for a command it cannot find.
    _exit(127);
  }
  close(output);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit code; as in a shell, signal 9 gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadFile(name);
  unlink(name);
  return result;
}

Mounted::Mounted(const std::string& options) {
  mounted_ = mount("tmpfs", dir_.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

Mounted::~Mounted() {
  // MNT_DETACH takes the mount out of the tree at once, even while a file on it is still open.
  if (mounted_) umount2(dir_.path.c_str(), MNT_DETACH);
}

// A small tree with edge cases: an empty directory, an empty file, nested directories and a
// program that reports its own start.
void SmallProduct(const std::string& root) {
  MakeDirs(root + "/DOCS/DEEP");
  MakeDirs(root + "/EMPTY");
  WriteFile(root + "/README.TXT", "Zam Trove\r\n");
  WriteFile(root + "/DOCS/GUIDE.TXT", std::string(30000, 'g'));
  WriteFile(root + "/DOCS/DEEP/NOTE.TXT", "");
  WriteFile(root + "/GO.EXE", "#!/bin/sh\necho Zam Trove was installed and started\n");
  chmod((root + "/GO.EXE").c_str(), 0755);
}

void LargeProduct(const std::string& root) {
  // The fixed seed makes the tree the same in every run. The loops give 5 * 6 * 10 = 300 files,
  // for example /D2/S3/T/U1/F0.TXT.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int files = 0;
  for (int a = 0; a < 5 && files < 300; ++a)
    for (int b = 0; b < 6 && files < 300; ++b) {
      const std::string dir = root + "/D" + std::to_string(a) + "/S" + std::to_string(b) + "/T/U" +
                              std::to_string(b % 2);
      MakeDirs(dir);
      for (int f = 0; f < 10 && files < 300; ++f, ++files) {
        std::string text;
        const size_t size = next() % 5000;
        for (size_t i = 0; i < size; ++i)
          text += static_cast<char>(i % 61 == 60 ? '\n' : 'A' + (next() >> 16) % 26);
        WriteFile(dir + "/F" + std::to_string(f) + ".TXT", text);
      }
    }
  MakeDirs(root + "/EMPTY/INNER");
  MakeDirs(root + "/D0/NOTHING");
  WriteFile(root + "/D1/ZERO.DAT", "");
  std::string big(20 * 1024 * 1024, '\0');
  // Stretches of 65536 bytes alternate, a random one first. The size is a multiple of 4, so the
  // last copy ends exactly at the end.
  for (size_t i = 0; i < big.size(); i += 4) {
    const uint32_t v = next();
    // Half random, half runs: the archiver has real work in both kinds of block.
    std::memcpy(&big[i], (i / 65536) % 2 != 0 ? "RUNS" : reinterpret_cast<const char*>(&v), 4);
  }
  WriteFile(root + "/BIG.BIN", big);
}

Result BuildPackage(const std::string& product, const std::string& output,
                    const std::vector<std::string>& options, bool terminalStub) {
  std::vector<std::string> argv = {
      ZP_MKPACKAGE,  "--quiet", "--product", "Zam Trove",
      "--base-path", "C:\\ZAM", "--stub",    terminalStub ? ZP_STUB : ZP_STUB_HEADLESS,
      "--archiver",  ZP_LZH};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {product, "-o", output});
  return Execute(argv);
}

Outcome RunPackage(const std::string& package, const std::string& drives, const std::string& keys,
                   const std::string& cwd, const std::string& free) {
  TempDir scratch;
  const Result result = Execute({package},
                                {"DOS_DRIVES=" + drives, "ZP_KEYS=" + keys,
                                 "ZP_SCREEN=" + scratch / "screens", "ZP_FREE=" + free},
                                cwd);
  return {result.status, ReadFile(scratch / "screens"), result.output};
}

testing::AssertionResult SameTree(const std::string& expected, const std::string& actual,
                                  const std::vector<std::string>& extra) {
  // The lists are compared in order and searched by halves, so the extra names are sorted in. They
  // must not be in expected already, or want would hold them twice.
  std::vector<std::string> want = testing_pkg::Tree(expected);
  want.insert(want.end(), extra.begin(), extra.end());
  std::sort(want.begin(), want.end());
  const std::vector<std::string> got = testing_pkg::Tree(actual);
  if (want != got) {
    auto failure = testing::AssertionFailure() << "trees differ:";
    for (const std::string& n : want)
      if (!std::binary_search(got.begin(), got.end(), n)) failure << "\n  missing " << n;
    for (const std::string& n : got)
      if (!std::binary_search(want.begin(), want.end(), n)) failure << "\n  extra " << n;
    return failure;
  }
  // Both trees hold the same names here, so only contents are left to compare. Names ending in a
  // slash have none, and extra files have no counterpart in expected.
  for (const std::string& name : want)
    if (name.back() != '/' && std::find(extra.begin(), extra.end(), name) == extra.end() &&
        ReadFile(expected + "/" + name) != ReadFile(actual + "/" + name))
      return testing::AssertionFailure() << name << " differs";
  return testing::AssertionSuccess();
}

}  // namespace e2e
