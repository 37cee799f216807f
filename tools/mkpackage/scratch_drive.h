// What the screens and try commands share: the package checked and read, and a directory that
// stands as drive C for one run and holds only the package.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkpackage/package_reader.h"

namespace mkpackage {

// The package's segments, record and file name; throws Failure naming what is wrong when the
// file is not a package that the installer could run.
PackageView OpenPackage(const std::string& package);

// True when the archiver segment is a DOS program (an MZ executable), which only DOS can run.
bool DosArchiver(const InputFile& file, const PackageView& view);

class ScratchDrive {
 public:
  // With keep empty, a new directory below the system's temporary directory, removed with
  // everything in it when the drive goes out of scope. Otherwise keep itself, created when it
  // does not exist, refused when it holds anything, and left in place at the end.
  explicit ScratchDrive(const std::filesystem::path& keep = {});
  ~ScratchDrive();
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  bool Kept() const { return kept_; }
  // A second drive beside this one (for a package whose default directory is on another drive),
  // removed with it.
  std::filesystem::path Sibling(char letter);
  // A path outside every drive, for files the run needs beside them; removed with the drive.
  std::filesystem::path Beside(const std::string& name);

 private:
  std::filesystem::path root_, temporary_;
  bool kept_ = false;
};

// Copies the package into dir under its own file name, the archiver segment replaced by the
// program archiver when it is not empty. Returns the copy's path.
std::filesystem::path PlacePackage(const std::string& package, const PackageView& view,
                                   const std::filesystem::path& dir,
                                   const std::filesystem::path& archiver = {});

// The files and directories below root ("DEMO/", "DEMO/DEMO.EXE"), sorted, without skip.
std::vector<std::string> FilesBelow(const std::filesystem::path& root, const std::string& skip);

}  // namespace mkpackage
