// The few services the archiver needs that DOS provides differently from the host: walking a
// directory tree, the date of a file, and symbolic links. host_files.cpp implements them on
// the host; a DOS build replaces that one file (find-first/find-next, and no links at all).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lzhtool {

struct SourceFile {
  std::string path;        // DOS path to open the file with
  std::string storedPath;  // "APP/SUB/FILE.TXT", upper case; a directory ends in '/'
  uint32_t dosDateTime = 0;
  bool isDirectory = false;
};

// Appends the file, or the directory and everything below it, that the DOS path names, with
// stored paths relative to the path's parent. Directories themselves are appended only when
// withDirectories. Symbolic links are reported and left out. False (reported) when the path
// cannot be read; skipped counts what was left out.
bool CollectSources(std::string_view dosPath, bool withDirectories, std::vector<SourceFile>& out,
                    int& skipped);

// The modification time of a file as MS-DOS local date and time; 0 when unknown.
uint32_t FileDosTime(std::string_view dosPath);

// Whether two DOS paths name the same existing file.
bool SameFile(std::string_view a, std::string_view b);

// Whether a symbolic link stands at any component of a path relative to the current directory
// ("A\B\C" checks A, A\B and A\B\C), in any case of the names.
bool LinkOnPath(std::string_view relativeDosPath);

}  // namespace lzhtool
