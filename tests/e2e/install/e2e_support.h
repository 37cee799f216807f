// Whole runs: products on disk, packages built with mkpackage, the package run with the
// headless stub and a key script, trees compared byte for byte.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installer/support/package.h"

namespace e2e {

using testing_pkg::TempDir;

struct Result {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs argv in cwd with extra "NAME=value" settings added to the environment.
Result Execute(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& cwd = "");

// A small product: files in nested folders, an empty folder, a start program GO.EXE.
void SmallProduct(const std::string& root);
// The large product: 300 files nested five deep, empty directories, a 0-byte file and a
// 20 MB file.
void LargeProduct(const std::string& root);

// mkpackage with the headless stub (or the terminal one) and the real archiver; options are
// added to the defaults (product Zam Trove, base path C:\ZAM).
Result BuildPackage(const std::string& product, const std::string& output,
                    const std::vector<std::string>& options = {}, bool terminalStub = false);

struct Outcome {
  int status = -1;
  std::string screens;  // every snapshot's text, then the final screen
  std::string errors;
  bool Showed(const std::string& text) const { return screens.find(text) != std::string::npos; }
};
// Runs the package file with the headless stub's key script, drive map and free bytes.
Outcome RunPackage(const std::string& package, const std::string& drives, const std::string& keys,
                   const std::string& cwd, const std::string& free = "");

// A small tmpfs mounted for the test (ok() false where mounting is not allowed).
class Mounted {
 public:
  explicit Mounted(const std::string& options);
  ~Mounted();
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool ok() const { return mounted_; }
  const std::string& path() const { return dir_.path; }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// Files and directories of both trees, and the bytes of every file, are the same.
testing::AssertionResult SameTree(const std::string& expected, const std::string& actual,
                                  const std::vector<std::string>& extra = {});

}  // namespace e2e
