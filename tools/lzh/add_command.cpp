// a: a new archive is written under a temporary name beside the old one (whose entries it
// copies, except those being replaced) and renamed into place only when it is complete.
#include <cstring>
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "lzh/header.h"
#include "platform/platform.h"
#include "tools/lzh/archive_io.h"
#include "tools/lzh/archive_open.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/header_writer.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/names.h"
#include "tools/lzh/placement.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

struct KeptEntry {
  uint32_t start = 0;  // header offset
  uint32_t end = 0;    // one past the last data byte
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

class Adder {
 public:
  Adder(const CommandLine& line, lzh::Method method, platform::File out)
      : line_(line), method_(method), out_(out) {}
  // False on a fault that spoils the new archive (a write failed).
  bool Add(const SourceFile& source);
  bool Copy(FileSource& from, const KeptEntry& kept);
  bool Finish() {
    const uint8_t endMark = 0;
    return WriteAll(out_, &endMark, 1);
  }
  Outcome outcome;

 private:
  bool WriteHeader(const lzh::Entry& entry, uint32_t at, uint32_t expectedSize);
  enum class Stored { kDone, kNotSmaller, kFault };
  Stored Store(FileSource& input, lzh::Method method, uint32_t budget, lzh::EncodeResult& result);
  bool AddDirectory(lzh::Entry& entry);

  const CommandLine& line_;
  lzh::Method method_;  // for the files that are compressed
  platform::File out_;
  uint32_t position_ = 0;
};

bool Adder::Copy(FileSource& from, const KeptEntry& kept) {
  from.SeekTo(kept.start);
  if (!CopyBytes(from, out_, kept.end - kept.start)) return false;
  position_ += kept.end - kept.start;
  return true;
}

bool Adder::WriteHeader(const lzh::Entry& entry, uint32_t at, uint32_t expectedSize) {
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(entry.path, "name too long for the header level");
    return false;
  }
  if (expectedSize != 0 && header.size() != expectedSize) {
    Complain(entry.path, "header changed size");
    return false;
  }
  return platform::Seek(out_, static_cast<int32_t>(at)) &&
         WriteAll(out_, header.data(), static_cast<uint32_t>(header.size()));
}

// Encodes input behind the header. A compressing method gives up (kNotSmaller) as soon as its
// output reaches the size of the input.
Adder::Stored Adder::Store(FileSource& input, lzh::Method method, uint32_t budget,
                           lzh::EncodeResult& result) {
  FileSink sink(out_, method == lzh::Method::kLh0 ? 0xFFFFFFFFu : budget);
  result = lzh::Encode(method, input, sink);
  if (sink.OverBudget()) return Stored::kNotSmaller;
  if (!result.ok || !sink.Flush()) return Stored::kFault;
  if (method != lzh::Method::kLh0 && result.packedSize >= result.originalSize) {
    return Stored::kNotSmaller;
  }
  return Stored::kDone;
}

bool Adder::AddDirectory(lzh::Entry& entry) {
  std::memcpy(entry.method, "-lhd-", 6);
  entry.attribute = 0x10;
  std::string header;
  if (!BuildAnyHeader(entry, header)) {
    Complain(entry.path, "name too long for the header level, skipped");
    outcome.Raise(kSkipped);
    return true;
  }
  if (!WriteAll(out_, header.data(), static_cast<uint32_t>(header.size()))) return false;
  position_ += static_cast<uint32_t>(header.size());
  if (line_.switches.n != 2) Say("Added     ", entry.path);
  return true;
}

bool Adder::Add(const SourceFile& source) {
  lzh::Entry entry;
  entry.path = source.storedPath;
  entry.level = line_.switches.h;
  entry.dosDateTime = source.dosDateTime;
  if (source.isDirectory) return AddDirectory(entry);
  const uint32_t headerAt = position_;
  platform::File input;
  int32_t length = 0;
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
  const bool store = length == 0 || line_.switches.z == 1 ||
                     (line_.switches.z == 2 && IsPacked(source.storedPath));
  std::memcpy(entry.method, store ? "-lh0-" : MethodId(method_), 6);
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
  if (!store) stored = Store(reader, method_, static_cast<uint32_t>(length), result);
  if (stored == Stored::kNotSmaller && !reader.Failed()) {
    std::memcpy(entry.method, "-lh0-", 6);
    reader.SeekTo(0);
    stored = platform::Seek(out_, static_cast<int32_t>(headerAt + headerSize))
                 ? Store(reader, lzh::Method::kLh0, 0, result)
                 : Stored::kFault;
  }
  platform::Close(input);
  if (reader.Failed()) {
    // The entry is dropped; what was written of it is overwritten by the next one.
    Complain(source.path, "cannot read: " + LastErrorText());
    outcome.Raise(kSkipped);
    position_ = headerAt;
    return platform::Seek(out_, static_cast<int32_t>(headerAt));
  }
  if (stored != Stored::kDone) return false;
  entry.originalSize = result.originalSize;
  entry.packedSize = result.packedSize;
  entry.crc = result.crc;
  if (!WriteHeader(entry, headerAt, headerSize)) return false;
  position_ = headerAt + headerSize + result.packedSize;
  if (!platform::Seek(out_, static_cast<int32_t>(position_))) return false;
  if (line_.switches.n != 2) Say("Added     ", entry.path);
  return true;
}

// The sources of every path on the command line, without names DOS cannot hold, without the
// archive itself, and each stored path once.
std::vector<SourceFile> CollectAll(const CommandLine& line, Outcome& outcome) {
  std::vector<SourceFile> found;
  int skipped = 0;
  for (const std::string& name : line.names) {
    if (!CollectSources(name, line.switches.d == 1, found, skipped)) outcome.Raise(kSkipped);
  }
  if (skipped != 0) outcome.Raise(kSkipped);
  std::vector<SourceFile> sources;
  const bool archiveExists = platform::FileExists(line.archive);
  for (SourceFile& source : found) {
    if (const char* reason = UnsafePathReason(source.storedPath)) {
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

// The entries of the existing archive that no new file replaces.
bool ReadKeptEntries(FileSource& source, uint32_t length, const std::string& archive,
                     const std::vector<SourceFile>& sources, std::vector<KeptEntry>& kept) {
  ArchiveReader reader(source, length);
  lzh::Entry entry;
  lzh::HeaderStatus status;
  while ((status = reader.Next(entry)) == lzh::HeaderStatus::kOk) {
    bool replaced = false;
    for (const SourceFile& added : sources) {
      replaced = replaced || EqualsIgnoreCase(added.storedPath, entry.path);
    }
    if (!replaced) kept.push_back({entry.headerOffset, entry.dataOffset + entry.packedSize});
  }
  if (status == lzh::HeaderStatus::kEnd) return true;
  ReportHeaderFault(archive, status, reader.Offset());
  return false;
}

}  // namespace

int RunAdd(const CommandLine& line) {
  const lzh::Method method = CompressionMethod(line.switches.o);
  if (method == lzh::Method::kUnsupported) {
    Complain("/o" + std::to_string(line.switches.o),
             line.switches.o == 1 ? "-lh1- cannot be written; lzh writes -lh5- to -lh7- and -lh0-"
                                  : "no such method; /o5, /o6 and /o7 choose -lh5- to -lh7-");
    return kFatal;
  }
  Outcome outcome;
  const std::vector<SourceFile> sources = CollectAll(line, outcome);
  platform::File old = 0;
  uint32_t oldLength = 0;
  const bool hasOld = platform::FileExists(line.archive);
  if (hasOld && !OpenArchive(line.archive, old, oldLength)) return kFatal;
  FileSource oldSource(old);
  std::vector<KeptEntry> kept;
  if (hasOld && !ReadKeptEntries(oldSource, oldLength, line.archive, sources, kept)) {
    platform::Close(old);
    return kFatal;
  }
  std::string temp;
  platform::File out;
  if (!OpenTemporaryBeside(line.archive, temp, out)) {
    Complain(line.archive, "cannot create a temporary file beside it: " + LastErrorText());
    if (hasOld) platform::Close(old);
    return kFatal;
  }
  Adder adder(line, method, out);
  bool good = true;
  for (const KeptEntry& entry : kept) {
    good = good && adder.Copy(oldSource, entry);
  }
  if (hasOld) platform::Close(old);
  for (const SourceFile& source : sources) {
    good = good && adder.Add(source);
  }
  good = good && adder.Finish();
  if (!platform::Close(out)) good = false;
  if (!good) {
    Complain(temp, "cannot write the new archive: " + LastErrorText());
    platform::Delete(temp);
    return kFatal;
  }
  outcome.Raise(adder.outcome.status);
  if (!RenameOver(temp, line.archive)) {
    Complain(line.archive,
             "cannot replace it: " + LastErrorText() + "; the new archive is " + temp);
    return kNotWrittenBack;
  }
  return outcome.status;
}

}  // namespace lzhtool
