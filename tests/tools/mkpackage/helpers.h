// Fixtures for the builder's tests: temporary product trees, a fake stub and archiver, and
// running the real mkpackage binary.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mkpackage_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs program with args (no shell), optionally in cwd, with stdin from /dev/null and without
// DOS_DRIVES, so that drive C is the directory it runs in.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& cwd = {});
RunResult Mkpackage(const std::vector<std::string>& args, const fs::path& cwd = {});
std::string MkpackagePath();

// A stand-in for the installer: filler, the patch record as the installer leaves it unpatched
// (blank name, length -1), more filler.
std::string FakeStub();
std::string FakeArchiver();

// A small product (ZAM.TXT, DOCS/GUIDE.TXT of 20,000 bytes) packaged as dir/ZAMTROVE.EXE with
// base path C:\ZAM and no start program, the options added; a failed build fails the test.
fs::path SmallPackage(const TempDir& dir, const std::vector<std::string>& options = {});

// The fields, segments, DirList, sizes and entries that `mkpackage inspect` printed.
struct Inspected {
  std::map<std::string, std::string> fields;  // quoted texts and plain numbers by name
  std::map<std::string, std::pair<uint64_t, uint64_t>> segments;  // offset, length
  std::vector<std::string> dirList;
  std::vector<int64_t> sizes;
  std::map<std::string, uint32_t> entries;     // stored path to original size
  std::map<std::string, std::string> methods;  // stored path to method
};
Inspected ParseInspect(const std::string& out);

}  // namespace mkpackage_test
