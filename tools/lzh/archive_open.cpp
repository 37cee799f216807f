/*
 * Opens the archive file, finds where the archive lies in it, and decides which entries the
 * command line's names pick. OpenArchive yields the file and the length that FindArchive needs for
 * its search. Selects marks every name that matches an entry, and Complete and ReportUnused work
 * from those marks.
 */
#include "tools/lzh/archive_open.h"

#include "tools/lzh/names.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"

namespace lzhtool {

// On true the file is open and the caller must close it; on false nothing is left open.
bool OpenArchive(const std::string& name, platform::File& file, lzh::FileSize& length) {
  platform::FileOffset size = 0;
  if (!platform::Open(name, platform::Access::kRead, file)) {
    Complain(name, "cannot open the archive: " + LastErrorText());
    return false;
  }
  const bool known = platform::Length(file, size);
  if (!known || size < 0) {
    // DOS states lengths of 2 GB and more as negative 32-bit positions.
    Complain(name, known ? std::string("archive of 2 GB or more, too large for this system")
                         : "cannot read the archive: " + LastErrorText());
    // The error text was fetched above, before this call could replace the last error.
    platform::Close(file);
    return false;
  }
  length = static_cast<lzh::FileSize>(size);
  return true;
}

bool FindArchive(const std::string& name, FileSource& source, lzh::FileSize length,
                 ArchivePlace& place) {
  if (LocateArchive(source, length, place)) return true;
  Complain(name, "not an LZH archive");
  return false;
}

// patterns_ and used_ run parallel to line.names, index for index. Only a reference to line is
// kept, so it must outlive this object with its names unchanged.
Selection::Selection(const CommandLine& line) : line_(line), used_(line.names.size(), false) {
  patterns_.reserve(line.names.size());
  for (const std::string& name : line.names) patterns_.emplace_back(name, line.switches.p == 1);
}

bool Selection::Selects(const lzh::Entry& entry) {
  if (line_.names.empty()) return true;
  bool selected = false;
  // No early exit: two names may match the same entry, and an unmarked one would be reported as
  // missing.
  for (size_t i = 0; i < line_.names.size(); ++i) {
    if (patterns_[i].Selects(entry.path)) {
      used_[i] = true;
      selected = true;
    }
  }
  return selected;
}

bool Selection::Complete() const {
  // Without names every entry is selected, so there is no point at which the selection is
  // complete.
  if (patterns_.empty()) return false;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (!patterns_[i].Plain() || !used_[i]) return false;
  }
  return true;
}

bool Selection::ReportUnused() const {
  bool all = true;
  for (size_t i = 0; i < used_.size(); ++i) {
    if (!used_[i]) {
      Complain(line_.names[i], "no such entry in the archive");
      all = false;
    }
  }
  return all;
}

void ReportHeaderFault(const std::string& archive, lzh::HeaderStatus status, lzh::FileSize offset) {
  // ArchiveReader::Next also returns kTruncated when an entry's data runs past the end, so the
  // text speaks of the archive as a whole.
  std::string problem(status == lzh::HeaderStatus::kTruncated ? "archive is truncated"
                                                              : lzh::HeaderStatusText(status));
  problem += " (header at offset ";
  AppendNumber(problem, offset, 1);
  problem += ')';
  Complain(archive, problem);
}

}  // namespace lzhtool
