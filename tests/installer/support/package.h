// Package files made inside a test, as the builder lays them out behind a stand-in stub, and
// the installer run on the headless platform with them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace testing_pkg {

struct Package {
  std::string stub = std::string(300, 'S');  // any bytes; the record is patched in memory
  std::string productName = "Zam Trove";
  std::string defaultDir = "C:\\ZAM";
  std::string startCommand = "NO START";
  std::string screenTitle = "Zam Trove Setup";
  std::string basePath = "C:\\ZAM";
  std::string startHint = "N/A";  // padded to 30
  int16_t colourMode = 2;
  std::array<int16_t, 9> colours{};
  std::vector<std::string> dirList;
  std::vector<int32_t> sizes;
  std::string archive = "ARCHIVE";
  std::string archiver = "ARCHIVER";
  std::optional<std::string> readme;

  // ConfigBlock with its text fields scrambled.
  std::string Record() const;
  // The whole package file.
  std::string Bytes() const;
};

// A temporary directory, removed with everything in it at the end of the scope.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }
  std::string path;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);
// Relative names of every file and directory below root ("A/", "A/B.TXT"), sorted.
std::vector<std::string> Tree(const std::string& root);

// Fills the patch record of this program as the builder fills a stub's.
void PatchStub(std::string_view name, int32_t stubLength);
// Writes the package as dir/name and patches the record to match.
void PlacePackage(const std::string& dir, const Package& package,
                  std::string_view name = "ZAMTROVE.EXE");

// The archiver's listing of entries with these stored names, in the form "l /x1" writes.
std::string Listing(const std::vector<std::string>& names);
// A stand-in archiver, a shell script: "l" prints the listing file and copies ~PACK1.LZH and
// ~LHA.EXE as it finds them to logPath + ".pack" and ".lha"; "e" creates the named
// entry's file in the current directory holding "extracted <name>"; every run appends
// "<current directory>|<arguments>" to the log. Lines "FAULT NAME" in logPath + ".faults" make
// "e" of that name (with backslashes) fail instead: fail (exit 1, nothing written), vanish
// (exit 0, nothing written), kill (killed by a signal), short (exit 0, a shorter file); the line
// "fail listing" makes "l" end with status 1 after its listing.
std::string FakeArchiver(const std::string& listingPath, const std::string& logPath);

// Runs the installer on the headless machine as the test has set it up (drives, keys).
headless::RunResult RunInstaller(int timeoutSeconds = 20);

// Keys helper: text then Enter.
void TypeLine(std::string_view text);

}  // namespace testing_pkg
