// l and v: the listing that the installer reads back from "~FILES.LST".
#include "platform/platform.h"
#include "tools/lzh/archive_io.h"
#include "tools/lzh/archive_open.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/listing.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

void Emit(std::string& out) {
  FitLineEnds(out);
  platform::WriteOut(out);
  out.clear();
}

}  // namespace

int RunList(const CommandLine& line) {
  platform::File file;
  lzh::FileSize length = 0;
  if (!OpenArchive(line.archive, file, length)) return kFatal;
  Outcome outcome;
  std::string out = ListHeader(line.hostPaths ? line.archive : UpperCase(line.archive));
  FileSource source(file);
  ArchivePlace place;
  if (!FindArchive(line.archive, source, length, place)) {
    platform::Close(file);
    return kFatal;
  }
  ArchiveReader reader(source, place.end, place.start);
  Selection selection(line);
  ListTotals totals;
  lzh::Entry entry;
  lzh::HeaderStatus status;
  while ((status = reader.Next(entry)) == lzh::HeaderStatus::kOk) {
    if (!selection.Selects(entry)) continue;
    // Listed in local time, as DOS keeps it, whatever the entry stores.
    entry.dosDateTime = EntryLocalTime(entry);
    out += ListEntry(entry, line.switches.x == 1, TerminalNames());
    totals.Add(entry);
    if (out.size() > 16384) Emit(out);
  }
  platform::Close(file);
  if (status != lzh::HeaderStatus::kEnd) {
    // No closing line: a reader of the listing must not take a damaged archive as complete.
    Emit(out);
    ReportHeaderFault(line.archive, status, reader.Offset());
    return kFatal;
  }
  if (!selection.ReportUnused()) outcome.Raise(kSkipped);
  out += totals.count == 0 ? ListNoFile() : ListClosing(totals, FileDosTime(line.archive));
  Emit(out);
  return outcome.status;
}

}  // namespace lzhtool
