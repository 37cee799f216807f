// a, u, f, m and d: a new archive is written under a temporary name beside the old one (whose
// entries it copies, except those being replaced or deleted) and renamed into place only when it
// is complete; a failure leaves the old archive as it was. m deletes its sources only after that.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "lzh/crc16.h"
#include "lzh/header.h"
#include "platform/platform.h"
#include "tools/lzh/archive_io.h"
#include "tools/lzh/archive_open.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/encode_ahead.h"
#include "tools/lzh/header_writer.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/names.h"
#include "tools/lzh/placement.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

struct KeptEntry {
  lzh::FileSize start = 0;  // header offset
  lzh::FileSize end = 0;    // one past the last data byte
};

// Files that are archives already gain nothing from -lh5- (/z2).
bool IsPacked(std::string_view path) {
  static constexpr std::string_view kPacked[] = {".ARC", ".LZH", ".LZS", ".PAK", ".ZIP", ".ZOO"};
  for (std::string_view extension : kPacked) {
    if (path.size() > extension.size() &&
        EqualsIgnoreCase(path.substr(path.size() - extension.size()), extension)) {
      return true;
    }
  }
  return false;
}

// The method /o asks for: none is -lh5-, 5 to 7 are -lh5- to -lh7-.
lzh::Method CompressionMethod(uint8_t o) {
  switch (o) {
    case 0:
    case 5:
      return lzh::Method::kLh5;
    case 6:
      return lzh::Method::kLh6;
    case 7:
      return lzh::Method::kLh7;
    default:
      return lzh::Method::kUnsupported;
  }
}

const char* MethodId(lzh::Method method) {
  return method == lzh::Method::kLh7 ? "-lh7-" : method == lzh::Method::kLh6 ? "-lh6-" : "-lh5-";
}

// A file to add, and whether it takes the place of an entry of the old archive.
struct Addition {
  SourceFile source;
  bool replaces = false;
  bool stored = false;  // set once the entry is written
};

class Adder {
 public:
  Adder(const CommandLine& line, lzh::Method method, platform::File out)
      : line_(line), method_(method), out_(out) {}
  // False on a fault that spoils the new archive (a write failed). ahead: the file's
  // compressed form when it was made ahead, else null.
  bool Add(Addition& addition, std::unique_ptr<EncodeAhead::Job> ahead);
  // Reads the file and has it compressed ahead when it is one that is compressed and small
  // enough; one that cannot be read is left to Add, which reports it.
  void Prepare(const SourceFile& source, size_t key, EncodeAhead& ahead) const;
  bool Copy(FileSource& from, const KeptEntry& kept);
  bool Finish() {
    const uint8_t endMark = 0;
    return WriteAll(out_, &endMark, 1);
  }
  Outcome outcome;

 private:
  bool WriteHeader(const lzh::Entry& entry, lzh::FileSize at, uint32_t expectedSize);
  enum class Stored { kDone, kNotSmaller, kFault };
  Stored Store(FileSource& input, lzh::Method method, lzh::FileSize budget,
               lzh::EncodeResult& result);
  bool AddDirectory(lzh::Entry& entry, bool replaces);
  bool AddPrepared(lzh::Entry& entry, const EncodeAhead::Job& job, Addition& addition);
  bool Stores(const SourceFile& source, platform::FileOffset length) const {
    return length == 0 || line_.switches.z == 1 ||
           (line_.switches.z == 2 && IsPacked(source.storedPath));
  }
  void Report(const lzh::Entry& entry, bool replaces) const {
    if (line_.switches.n != 2) Say(replaces ? "Replaced  " : "Added     ", entry.path);
  }

  const CommandLine& line_;
  lzh::Method method_;  // for the files that are compressed
  platform::File out_;
  lzh::FileSize position_ = 0;
};

bool Adder::Copy(FileSource& from, const KeptEntry& kept) {
  from.SeekTo(kept.start);
  if (!CopyBytes(from, out_, kept.end - kept.start)) return false;
  position_ += kept.end - kept.start;
  return true;
}

bool Adder::WriteHeader(const lzh::Entry& entry, lzh::FileSize at, uint32_t expectedSize) {
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(entry.path, "name too long for the header level");
    return false;
  }
  if (expectedSize != 0 && header.size() != expectedSize) {
    Complain(entry.path, "header changed size");
    return false;
  }
  return platform::Seek(out_, static_cast<platform::FileOffset>(at)) &&
         WriteAll(out_, header.data(), static_cast<uint32_t>(header.size()));
}

// Encodes input behind the header. A compressing method gives up (kNotSmaller) as soon as its
// output reaches the size of the input.
Adder::Stored Adder::Store(FileSource& input, lzh::Method method, lzh::FileSize budget,
                           lzh::EncodeResult& result) {
  FileSink sink(out_, method == lzh::Method::kLh0 ? ~lzh::FileSize{0} : budget);
  result = lzh::Encode(method, input, sink);
  if (sink.OverBudget()) return Stored::kNotSmaller;
  if (!result.ok || !sink.Flush()) return Stored::kFault;
  if (method != lzh::Method::kLh0 && result.packedSize >= result.originalSize) {
    return Stored::kNotSmaller;
  }
  return Stored::kDone;
}

bool Adder::AddDirectory(lzh::Entry& entry, bool replaces) {
  std::memcpy(entry.method, "-lhd-", 6);
  entry.attribute = 0x10;
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(entry.path, "name too long for the header level, skipped");
    outcome.Raise(kSkipped);
    return true;
  }
  if (!WriteAll(out_, header.data(), static_cast<uint32_t>(header.size()))) return false;
  position_ += header.size();
  Report(entry, replaces);
  return true;
}

void Adder::Prepare(const SourceFile& source, size_t key, EncodeAhead& ahead) const {
  if (source.isDirectory) return;
  platform::File input;
  if (!platform::Open(source.path, platform::Access::kRead, input)) return;
  platform::FileOffset length = 0;
  std::vector<uint8_t> data;
  bool read = platform::Length(input, length) && !Stores(source, length) && length >= 0 &&
              static_cast<uint64_t>(length) <= EncodeAhead::kLargestFile;
  if (read) {
    data.resize(static_cast<uint32_t>(length) + 1u);  // one more, to see that the end is there
    uint32_t done = 0;
    uint16_t got = 0;
    do {
      const uint32_t piece = std::min<uint32_t>(static_cast<uint32_t>(data.size()) - done, 0xF000);
      read = platform::Read(input, data.data() + done, static_cast<uint16_t>(piece), got);
      done += got;
    } while (read && got > 0 && done < data.size());
    read = read && done == static_cast<uint32_t>(length);
    data.resize(done);
  }
  platform::Close(input);
  if (read) ahead.Submit(key, std::move(data));
}

bool Adder::AddPrepared(lzh::Entry& entry, const EncodeAhead::Job& job, Addition& addition) {
  if (!job.result.ok && !job.notSmaller) {
    Complain(entry.path, "cannot compress");
    return false;
  }
  const std::vector<uint8_t>& data = job.notSmaller ? job.input : job.packed;
  if (job.notSmaller) {
    std::memcpy(entry.method, "-lh0-", 6);
    entry.crc = lzh::Crc16(0, job.input.data(), job.input.size());
  } else {
    entry.crc = job.result.crc;
  }
  entry.originalSize = job.input.size();
  entry.packedSize = data.size();
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(entry.path, "name too long for the header level, skipped");
    outcome.Raise(kSkipped);
    return true;
  }
  if (!WriteAll(out_, header.data(), static_cast<uint32_t>(header.size())) ||
      !WriteAll(out_, data.data(), static_cast<uint32_t>(data.size()))) {
    return false;
  }
  position_ += static_cast<uint32_t>(header.size()) + entry.packedSize;
  addition.stored = true;
  Report(entry, addition.replaces);
  return true;
}

bool Adder::Add(Addition& addition, std::unique_ptr<EncodeAhead::Job> ahead) {
  const SourceFile& source = addition.source;
  lzh::Entry entry;
  entry.path = source.storedPath;
  entry.level = line_.switches.h;
  entry.dosDateTime = source.dosDateTime;
  entry.unixTime = source.unixTime;
  entry.hasUnixTime = source.hasUnixTime;
  if (source.isDirectory) {
    if (line_.switches.d != 1) return true;  // walked for m only
    return AddDirectory(entry, addition.replaces);
  }
  if (ahead) {
    std::memcpy(entry.method, MethodId(method_), 6);
    return AddPrepared(entry, *ahead, addition);
  }
  const lzh::FileSize headerAt = position_;
  platform::File input;
  platform::FileOffset length = 0;
  if (!platform::Open(source.path, platform::Access::kRead, input)) {
    Complain(source.path, "cannot open: " + LastErrorText());
    outcome.Raise(kSkipped);
    return true;
  }
  if (!platform::Length(input, length) || length < 0) {
    Complain(source.path, "cannot read: " + LastErrorText());
    platform::Close(input);
    outcome.Raise(kSkipped);
    return true;
  }
  const bool store = Stores(source, length);
  std::memcpy(entry.method, store ? "-lh0-" : MethodId(method_), 6);
  // The placeholder header states the size, so that it has extension 0x42 when the final one
  // needs it (the data never grows: what does not shrink is stored). Levels 0 and 1 cannot
  // hold a size of 4 GB or more, so such a file gets a level 2 header.
  entry.originalSize = static_cast<lzh::FileSize>(length);
  if (lzh::NeedsWideSizes(entry)) entry.level = 2;
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(source.path, "name too long for the header level, skipped");
    platform::Close(input);
    outcome.Raise(kSkipped);
    return true;
  }
  const auto headerSize = static_cast<uint32_t>(header.size());
  if (!WriteAll(out_, header.data(), headerSize)) {
    platform::Close(input);
    return false;
  }
  FileSource reader(input);
  lzh::EncodeResult result;
  Stored stored = Stored::kNotSmaller;
  if (!store) stored = Store(reader, method_, static_cast<lzh::FileSize>(length), result);
  if (stored == Stored::kNotSmaller && !reader.Failed()) {
    std::memcpy(entry.method, "-lh0-", 6);
    reader.SeekTo(0);
    stored = platform::Seek(out_, static_cast<platform::FileOffset>(headerAt + headerSize))
                 ? Store(reader, lzh::Method::kLh0, 0, result)
                 : Stored::kFault;
  }
  platform::Close(input);
  if (reader.Failed()) {
    // The entry is dropped; what was written of it is overwritten by the next one.
    Complain(source.path, "cannot read: " + LastErrorText());
    outcome.Raise(kSkipped);
    position_ = headerAt;
    return platform::Seek(out_, static_cast<platform::FileOffset>(headerAt));
  }
  if (stored != Stored::kDone) return false;
  entry.originalSize = result.originalSize;
  entry.packedSize = result.packedSize;
  entry.crc = result.crc;
  if (!WriteHeader(entry, headerAt, headerSize)) return false;
  position_ = headerAt + headerSize + result.packedSize;
  if (!platform::Seek(out_, static_cast<platform::FileOffset>(position_))) return false;
  addition.stored = true;
  Report(entry, addition.replaces);
  return true;
}

// The sources of every path on the command line, without names DOS cannot hold, without the
// archive itself, and each stored path once.
std::vector<SourceFile> CollectAll(const CommandLine& line, Outcome& outcome) {
  std::vector<SourceFile> found;
  int skipped = 0;
  // m walks the directories too, to remove those it leaves empty.
  const bool withDirectories = line.switches.d == 1 || line.command == 'm';
  for (const std::string& name : line.names) {
    if (!CollectSources(name, withDirectories, found, skipped)) outcome.Raise(kSkipped);
  }
  if (skipped != 0) outcome.Raise(kSkipped);
  std::vector<SourceFile> sources;
  const bool archiveExists = platform::FileExists(line.archive);
  for (SourceFile& source : found) {
    if (const char* reason = UnsafePathReason(source.storedPath, line.hostPaths)) {
      Complain(source.path, std::string("not stored: ") + reason);
      outcome.Raise(kSkipped);
      continue;
    }
    if (archiveExists && !source.isDirectory && SameFile(source.path, line.archive)) continue;
    bool twice = false;
    for (const SourceFile& earlier : sources) {
      twice = twice || EqualsIgnoreCase(earlier.storedPath, source.storedPath);
    }
    if (twice) {
      Complain(source.path, "a file of the same stored name is added already, skipped");
      outcome.Raise(kSkipped);
      continue;
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

// What the old archive's entries become: each is kept, or replaced by an addition of the same
// stored path, or (d) deleted. u and f add a file only when it is newer than its entry (and f
// only when there is one); the others are dropped from the additions. True when the walk over
// the headers reached the end mark.
class Plan {
 public:
  Plan(const CommandLine& line, std::vector<Addition>& additions)
      : line_(line), additions_(additions), selection_(line) {}
  bool Read(FileSource& source, lzh::FileSize length);
  void DropUnmatched();
  bool ChangesSomething() const { return !deleted.empty() || !additions_.empty(); }
  std::vector<KeptEntry> kept;
  std::vector<std::string> deleted;  // d: the stored paths left out
  Outcome outcome;

 private:
  const CommandLine& line_;
  std::vector<Addition>& additions_;
  std::vector<bool> matched_;
  Selection selection_;
};

// u and f: whether the file is newer than its entry, to the second where both keep UTC seconds,
// otherwise by local DOS times.
bool NewerThan(const SourceFile& file, const lzh::Entry& entry) {
  if (file.hasUnixTime && entry.hasUnixTime) return file.unixTime > entry.unixTime;
  return file.dosDateTime > EntryLocalTime(entry);
}

bool Plan::Read(FileSource& source, lzh::FileSize length) {
  matched_.assign(additions_.size(), false);
  const bool onlyNewer = line_.command == 'u' || line_.command == 'f';
  ArchivePlace place;
  if (!FindArchive(line_.archive, source, length, place)) return false;
  if (place.start != 0) {
    // Written anew, the archive would lose the program in front of it.
    Complain(line_.archive, "the archive follows a program; only a plain archive is changed");
    return false;
  }
  ArchiveReader reader(source, length);
  lzh::Entry entry;
  lzh::HeaderStatus status;
  while ((status = reader.Next(entry)) == lzh::HeaderStatus::kOk) {
    bool keep = true;
    if (line_.command == 'd' && selection_.Selects(entry)) {
      keep = false;
      deleted.push_back(entry.path);
    }
    for (size_t i = 0; i < additions_.size() && keep; ++i) {
      const SourceFile& file = additions_[i].source;
      // Directories walked only to be removed by m are not stored, so they replace nothing.
      if (file.isDirectory && line_.switches.d != 1) continue;
      if (matched_[i] || !EqualsIgnoreCase(file.storedPath, entry.path)) continue;
      matched_[i] = true;
      // Not newer than its entry: DropUnmatched leaves it out and the entry stays.
      if (onlyNewer && !NewerThan(file, entry)) continue;
      additions_[i].replaces = true;
      keep = false;
    }
    if (keep) kept.push_back({entry.headerOffset, entry.dataOffset + entry.packedSize});
  }
  if (line_.command == 'd' && !selection_.ReportUnused()) outcome.Raise(kSkipped);
  if (status == lzh::HeaderStatus::kEnd) return true;
  ReportHeaderFault(line_.archive, status, reader.Offset());
  return false;
}

// Drops the additions that u and f do not make: files not newer than their entries, and for f
// files without one.
void Plan::DropUnmatched() {
  std::vector<Addition> wanted;
  for (size_t i = 0; i < additions_.size(); ++i) {
    const bool matched = i < matched_.size() && matched_[i];
    const bool older = matched && !additions_[i].replaces;
    if (older || (line_.command == 'f' && !matched)) continue;
    wanted.push_back(std::move(additions_[i]));
  }
  additions_ = std::move(wanted);
}

// m: the sources that are stored in the new archive go; then the directories that were walked,
// deepest first, when nothing is left in them.
void RemoveMovedSources(const std::vector<Addition>& additions, Outcome& outcome) {
  for (const Addition& addition : additions) {
    if (addition.stored && !addition.source.isDirectory && !RemoveSource(addition.source)) {
      Complain(addition.source.path, "stored, but cannot be deleted: " + LastErrorText());
      outcome.Raise(kSkipped);
    }
  }
  for (size_t i = additions.size(); i-- > 0;) {
    if (additions[i].source.isDirectory) RemoveSource(additions[i].source);
  }
}

bool WriteNewArchive(const CommandLine& line, lzh::Method method, FileSource* old, const Plan& plan,
                     std::vector<Addition>& additions, std::string& temp, Outcome& outcome) {
  platform::File out;
  if (!OpenTemporaryBeside(line.archive, temp, out)) {
    Complain(line.archive, "cannot create a temporary file beside it: " + LastErrorText());
    return false;
  }
  Adder adder(line, method, out);
  bool good = true;
  for (const KeptEntry& entry : plan.kept) good = good && adder.Copy(*old, entry);
  // Files are read and compressed a little ahead of the one being written, on as many
  // threads as there are processors; the archive is written in order all the same.
  EncodeAhead ahead(method);
  size_t prepared = 0;
  for (size_t i = 0; i < additions.size() && good; ++i) {
    for (prepared = std::max(prepared, i); prepared < additions.size() && ahead.HasRoom();
         ++prepared) {
      adder.Prepare(additions[prepared].source, prepared, ahead);
    }
    good = adder.Add(additions[i], ahead.Take(i));
  }
  good = good && adder.Finish();
  if (!platform::Close(out)) good = false;
  if (!good) {
    Complain(temp, "cannot write the new archive: " + LastErrorText());
    DiscardTemporary(temp);
    return false;
  }
  outcome.Raise(adder.outcome.status);
  return true;
}

}  // namespace

int RunUpdate(const CommandLine& line) {
  const bool adding = AddsFiles(line.command);
  const lzh::Method method = CompressionMethod(line.switches.o);
  if (adding && method == lzh::Method::kUnsupported) {
    Complain("/o" + std::to_string(line.switches.o),
             line.switches.o == 1 ? "-lh1- cannot be written; lzh writes -lh5- to -lh7- and -lh0-"
                                  : "no such method; /o5, /o6 and /o7 choose -lh5- to -lh7-");
    return kFatal;
  }
  Outcome outcome;
  std::vector<Addition> additions;
  if (adding) {
    for (SourceFile& source : CollectAll(line, outcome)) additions.push_back({source});
  }
  const bool hasOld = platform::FileExists(line.archive);
  if (!hasOld && (line.command == 'd' || line.command == 'f')) {
    Complain(line.archive, "cannot open the archive: " + LastErrorText());
    return kFatal;
  }
  // Nothing found to put into a new archive: none is made.
  if (!hasOld && additions.empty() && outcome.status != kDone) return outcome.status;
  platform::File old = 0;
  lzh::FileSize oldLength = 0;
  if (hasOld && !OpenArchive(line.archive, old, oldLength)) return kFatal;
  FileSource oldSource(old);
  Plan plan(line, additions);
  if (hasOld && !plan.Read(oldSource, oldLength)) {
    platform::Close(old);
    return kFatal;
  }
  outcome.Raise(plan.outcome.status);
  plan.DropUnmatched();
  if (hasOld && !plan.ChangesSomething()) {
    platform::Close(old);
    return outcome.status;
  }
  std::string temp;
  const bool written = WriteNewArchive(line, method, &oldSource, plan, additions, temp, outcome);
  if (hasOld) platform::Close(old);
  if (!written) return kFatal;
  if (!RenameOver(temp, line.archive)) {
    Complain(line.archive,
             "cannot replace it: " + LastErrorText() + "; the new archive is " + temp);
    return kNotWrittenBack;
  }
  if (line.switches.n != 2) {
    for (const std::string& path : plan.deleted) Say("Deleted   ", path);
  }
  if (line.command == 'm') RemoveMovedSources(additions, outcome);
  return outcome.status;
}

}  // namespace lzhtool
