// Opening the archive named on the command line, and picking the entries its names select.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lzh/header.h"
#include "platform/platform.h"
#include "tools/lzh/archive_find.h"
#include "tools/lzh/command_line.h"
#include "tools/lzh/names.h"

namespace lzhtool {

// Opens the archive for reading; reports the failure.
bool OpenArchive(const std::string& name, platform::File& file, lzh::FileSize& length);
// Finds the archive in the open file, also behind a program (LocateArchive); reports "not an
// LZH archive" when there is none.
bool FindArchive(const std::string& name, FileSource& source, lzh::FileSize length,
                 ArchivePlace& place);

// Which names of the command line have selected an entry, so that the others can be reported.
class Selection {
 public:
  explicit Selection(const CommandLine& line);
  // True when no names were given or one of them selects the entry.
  bool Selects(const lzh::Entry& entry);
  // True when every name is plain and has selected its entry: no later entry can be selected
  // but a second one of a name already found.
  bool Complete() const;
  // Reports every name that selected nothing; true when there was none.
  bool ReportUnused() const;

 private:
  const CommandLine& line_;
  std::vector<NamePattern> patterns_;
  std::vector<bool> used_;
};

// Reports a fault met while walking the headers.
void ReportHeaderFault(const std::string& archive, lzh::HeaderStatus status, lzh::FileSize offset);

}  // namespace lzhtool
