// e, x, t and p: decoding entries into files, or for t only checking them, or for p printing
// them on standard output.
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "platform/platform.h"
#include "tools/lzh/archive_io.h"
#include "tools/lzh/archive_open.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/host_files.h"
#include "tools/lzh/macbinary.h"
#include "tools/lzh/names.h"
#include "tools/lzh/placement.h"
#include "tools/lzh/report.h"
#include "tools/lzh/text.h"
#include "tools/lzh/write_behind.h"

namespace lzhtool {
namespace {

std::string DosForm(std::string_view stored) {
  std::string out(stored);
  if (!out.empty() && out.back() == '/') out.pop_back();
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// The attribute byte holds DOS attributes only for the makers of the DOS family (and level 0,
// which names none); Amiga LhA and others keep bits of their own there.
bool HasDosAttributes(const lzh::Entry& entry) {
  const bool dosFamily = entry.osId == 'M' || entry.osId == '2' || entry.osId == 'w' ||
                         entry.osId == 'W' || entry.osId == 0;
  return dosFamily && (entry.attribute & 0x07) != 0;
}

bool IsDirectoryEntry(const lzh::Entry& entry) {
  return lzh::MethodFromId(std::string_view(entry.method, 5)) == lzh::Method::kLhd ||
         (!entry.path.empty() && entry.path.back() == '/');
}

// p: the entry's bytes as they are, and nothing else, on standard output.
class OutputSink final : public lzh::ByteSink {
 public:
  bool Write(const uint8_t* data, uint32_t count) override {
    platform::WriteOutBytes(std::string_view(reinterpret_cast<const char*>(data), count));
    return true;
  }
};

// A small file's whole contents, decoded to be handed over to the writers.
class MemorySink final : public lzh::ByteSink {
 public:
  explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
  bool Write(const uint8_t* data, uint32_t count) override {
    out_.insert(out_.end(), data, data + count);
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

class Extractor {
 public:
  Extractor(const CommandLine& line, FileSource& source)
      : line_(line),
        source_(source),
        testing_(line.command == 't' || line.command == 'p'),
        withPaths_(line.command == 'x' || line.switches.x == 1),
        quiet_(line.switches.n == 2) {}

  // rootPrefix: what was dropped from the front of the stored path (RootPrefixLength).
  void Handle(const lzh::Entry& entry, std::string_view rootPrefix);
  // A damaged header ends the walk: t counts it among the errors.
  void CountHeaderFault() { ++failed_; }
  void Summarise(Outcome& outcome) const;
  // Reports every file handed over to the writers, once it is finished; the archive must still
  // be open, since a file that could not be made that way is extracted again from it.
  void Drain() { Settle(true); }
  Outcome outcome;

 private:
  // False, reported unless !report, for data that do not decode and check.
  bool Decode(const lzh::Entry& entry, lzh::ByteSink& sink, bool report = true);
  void Test(const lzh::Entry& entry);
  void Extract(const lzh::Entry& entry);
  bool ExtractBehind(const lzh::Entry& entry, const std::string& target);
  // again: a second time, after the new name was taken while the file was written.
  void ExtractHere(const lzh::Entry& entry, std::string target, bool again = false);
  void Extracted(const lzh::Entry& entry, const std::string& target);
  // Reports the files the writers have finished, in the order they were handed over: all of
  // them (waiting for each) before anything else is said or written the ordinary way.
  void Settle(bool all);
  void Report(WriteBehind::Done& done);
  bool MakeDirectories(std::string_view dosPath, bool includingLast);
  bool ChooseTarget(std::string& target);
  void NoteRootPrefix(std::string_view prefix, std::string_view path);
  void Skip(std::string_view shown, std::string_view why) {
    Settle(true);
    if (line_.switches.s == 0) Complain(shown, why);
    outcome.Raise(kSkipped);
  }
  void Fail(std::string_view shown, std::string_view why) {
    Settle(true);
    Complain(shown, why);
    outcome.Raise(kSkipped);
  }

  const CommandLine& line_;
  FileSource& source_;
  bool testing_;
  bool withPaths_;
  bool quiet_;
  uint32_t tested_ = 0;
  uint32_t failed_ = 0;
  std::vector<std::string> checkedDirectories_;
  std::vector<std::string> strippedPrefixes_;
  WriteBehind behind_;
  bool settling_ = false;
  bool smallFileSeen_ = false;
};

// Said once for each kind of prefix, as tar does, not for every entry that has it.
void Extractor::NoteRootPrefix(std::string_view prefix, std::string_view path) {
  if (prefix.empty() || testing_) return;
  for (const std::string& known : strippedPrefixes_) {
    if (known == prefix) return;
  }
  strippedPrefixes_.emplace_back(prefix);
  Settle(true);
  std::string shown(prefix);
  shown += path;
  Complain(shown, "leading \"" + strippedPrefixes_.back() +
                      "\" removed from stored paths, extracted below the current directory");
}

void Extractor::Handle(const lzh::Entry& entry, std::string_view rootPrefix) {
  if (entry.isSymlink) return Skip(entry.path, "symbolic link, not extracted");
  // Printed, an entry writes no file: only a name that would be written is checked.
  if (line_.command == 'p' && !IsDirectoryEntry(entry)) return Test(entry);
  if (const char* reason = UnsafePathReason(entry.path, line_.hostPaths)) {
    // The test command counts a refused entry among those that fail.
    if (testing_) {
      ++tested_;
      ++failed_;
    }
    return Fail(entry.path, std::string("refused: ") + reason);
  }
  NoteRootPrefix(rootPrefix, entry.path);
  if (IsDirectoryEntry(entry)) {
    if (!withPaths_ || testing_) return;
    const std::string directory = DosForm(entry.path);
    if (MakeDirectories(directory, true)) RememberDirectory(directory, entry);
    return;
  }
  if (testing_) return Test(entry);
  // Every entry is extracted whatever its attribute byte says: other systems put bits of their
  // own there, and leaving out a hidden file would lose it.
  Extract(entry);
}

bool Extractor::Decode(const lzh::Entry& entry, lzh::ByteSink& sink, bool report) {
  uint16_t crc = 0;
  lzh::DecodeStatus status = lzh::DecodeStatus::kOk;
  const std::string_view id(entry.method, 5);
  // An empty member may name any method; no decoder is started for it.
  if (entry.originalSize != 0) {
    source_.SeekTo(entry.dataOffset);
    source_.LimitTo(entry.dataOffset + entry.packedSize);
    status = lzh::Decode(lzh::MethodFromId(id), source_, entry.packedSize, entry.originalSize, sink,
                         crc);
  }
  std::string problem;
  if (status == lzh::DecodeStatus::kUnsupportedMethod) {
    problem = std::string("unsupported method ") + std::string(id);
  } else if (status == lzh::DecodeStatus::kWriteError) {
    problem = "cannot write: " + LastErrorText();
  } else if (status != lzh::DecodeStatus::kOk) {
    problem = lzh::DecodeStatusText(status);
  } else if (entry.hasCrc && crc != entry.crc) {
    problem = "CRC error";
  } else {
    return true;
  }
  if (report) Fail(entry.path, problem);
  return false;
}

void Extractor::Test(const lzh::Entry& entry) {
  NullSink discard;
  OutputSink print;
  MacBinaryFilter macData(print, entry);
  const bool printing = line_.command == 'p';
  lzh::ByteSink& out = !printing               ? static_cast<lzh::ByteSink&>(discard)
                       : MayBeMacBinary(entry) ? static_cast<lzh::ByteSink&>(macData)
                                               : print;
  ++tested_;
  if (!Decode(entry, out)) {
    ++failed_;
  } else if (!quiet_ && !printing) {
    Say("Tested    ", entry.path);
  }
}

// Creates the directories of a relative DOS path (all of them, or all but the last component),
// refusing to go through a symbolic link that stands where one of them should be.
bool Extractor::MakeDirectories(std::string_view dosPath, bool includingLast) {
  size_t end = 0;
  while (true) {
    end = dosPath.find('\\', end);
    if (end == std::string_view::npos && !includingLast) return true;
    const std::string_view directory = dosPath.substr(0, end);
    bool known = false;
    for (const std::string& checked : checkedDirectories_) known = known || checked == directory;
    if (!known) {
      if (LinkOnPath(directory)) {
        Fail(directory, "a symbolic link stands in the way, not extracted through it");
        return false;
      }
      platform::MakeDirectory(directory);  // fails when it exists, which is fine
      checkedDirectories_.emplace_back(directory);
    }
    if (end == std::string_view::npos) return true;
    ++end;
  }
}

// Applies /m to an output name that exists already: skip (m0), overwrite (m1), or take the
// first free numbered extension .000-.999 (m2).
bool Extractor::ChooseTarget(std::string& target) {
  if (!platform::FileExists(target)) return true;
  if (line_.switches.m == 1) return true;
  if (line_.switches.m == 0) {
    Skip(target, "exists already, skipped (/m1 overwrites)");
    return false;
  }
  const size_t dot = target.rfind('.');
  const size_t separator = target.rfind('\\');
  const std::string stem = target.substr(
      0, dot != std::string::npos && (separator == std::string::npos || dot > separator)
             ? dot
             : target.size());
  for (uint32_t n = 0; n < 1000; ++n) {
    std::string numbered = stem + '.';
    AppendNumber(numbered, n, 3, '0');
    if (!platform::FileExists(numbered)) {
      target = numbered;
      return true;
    }
  }
  Skip(target, "exists already and .000 to .999 are taken, skipped");
  return false;
}

void Extractor::Extract(const lzh::Entry& entry) {
  std::string target = withPaths_ ? DosForm(entry.path) : std::string(BaseName(entry.path));
  if (withPaths_ && !MakeDirectories(target, false)) return;
  if (ExtractBehind(entry, target)) return;
  Settle(true);
  ExtractHere(entry, std::move(target));
}

// A small file to a new name: decoded here, made by the writers. The writers start with the
// second such file, so that extracting a single one costs no threads.
bool Extractor::ExtractBehind(const lzh::Entry& entry, const std::string& target) {
  if (!WriteBehind::kAvailable || entry.originalSize > WriteBehind::kLargestFile) return false;
  if (!behind_.Started()) {
    if (!smallFileSeen_) {
      smallFileSeen_ = true;
      return false;
    }
    if (!behind_.Start()) return false;
  }
  std::string host;
  if (!behind_.Plan(target, host)) return false;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(entry.originalSize));
  MemorySink sink(data);
  MacBinaryFilter macData(sink, entry);
  if (!Decode(entry, MayBeMacBinary(entry) ? static_cast<lzh::ByteSink&>(macData) : sink, false)) {
    // Extracted the ordinary way, which says what the matter is, or that the file could not
    // be made before it got that far, just as for any other file.
    Settle(true);
    ExtractHere(entry, target);
    return true;
  }
  behind_.Hand(std::move(host), std::move(data), entry, target);
  Settle(false);
  return true;
}

void Extractor::Settle(bool all) {
  if (!behind_.Started() || settling_) return;
  settling_ = true;
  WriteBehind::Done done;
  while (behind_.Next(done, all || behind_.Full())) Report(done);
  settling_ = false;
}

void Extractor::Report(WriteBehind::Done& done) {
  using Result = WriteBehind::Result;
  if (done.result == Result::kNotMade) {
    // Made the ordinary way once nothing else is being written.
    behind_.Quiesce();
    return ExtractHere(done.entry, std::move(done.target));
  }
  if (done.metadataError != 0) {
    platform::SetError(done.metadataError);
    Complain(done.target, "cannot set the file's time or mode: " + LastErrorText());
  }
  if (done.result != Result::kNamed) {
    platform::SetError(done.error);
    const char* what = done.result == Result::kWriteFailed ? "cannot write: " : "cannot create: ";
    return Fail(done.target, what + LastErrorText());
  }
  Extracted(done.entry, done.target);
}

void Extractor::ExtractHere(const lzh::Entry& entry, std::string target, bool again) {
  // A new name is given to its file only once the contents are complete and checked; one that
  // exists is replaced then, by way of a temporary file (left empty when not used). Where the
  // host has no files without a name, a new name goes by way of a temporary file too.
  std::string temp;
  platform::File file;
  const bool unnamed = OpenNewFile(target, file);
  if (!unnamed) {
    if (!ChooseTarget(target)) return;
    if (!OpenTemporaryBeside(target, temp, file)) {
      return Fail(target, "cannot create: " + LastErrorText());
    }
  }
  FileSink sink(file);
  MacBinaryFilter macData(sink, entry);
  bool good = Decode(entry, MayBeMacBinary(entry) ? static_cast<lzh::ByteSink&>(macData) : sink);
  if (good && !sink.Flush()) {
    Fail(target, "cannot write: " + LastErrorText());
    good = false;
  }
  if (good && !ApplyFileMetadata(file, entry)) {
    Complain(target, "cannot set the file's time or mode: " + LastErrorText());
  }
  // The name goes to the file while it is open: only its descriptor leads to it.
  const bool named = good && unnamed && NameNewFile(file);
  if (good && unnamed && !named && !again && platform::FileExists(target)) {
    // Someone else made the name meanwhile: the entry goes the way of a name that exists.
    platform::Close(file);
    return ExtractHere(entry, std::move(target), true);
  }
  if (good && unnamed && !named) {
    Fail(target, "cannot create: " + LastErrorText());
    good = false;
  }
  if (!platform::Close(file) && good) {
    Fail(target, "cannot write: " + LastErrorText());
    good = false;
  }
  if (good && !unnamed && !RenameOver(temp, target)) {
    Fail(target, "cannot replace: " + LastErrorText());
    good = false;
  }
  if (!good) {
    // An unnamed file went with its descriptor.
    if (named) platform::Delete(target);
    if (!unnamed) DiscardTemporary(temp);
    return;
  }
  Extracted(entry, target);
}

void Extractor::Extracted(const lzh::Entry& entry, const std::string& target) {
  if (line_.switches.a == 1 && HasDosAttributes(entry) && !ApplyDosAttributes(target, entry)) {
    Complain(target, "cannot set the file's attributes: " + LastErrorText());
  }
  if (!quiet_) Say("Extracted ", target);
}

void Extractor::Summarise(Outcome& result) const {
  result.Raise(outcome.status);
  if (line_.command != 't') return;
  std::string line;
  AppendNumber(line, tested_, 1);
  line += tested_ == 1 ? " entry tested, " : " entries tested, ";
  if (failed_ == 0) {
    line += "no errors";
  } else {
    AppendNumber(line, failed_, 1);
    line += failed_ == 1 ? " error" : " errors";
  }
  Say(line);
}

// A base directory on the command line ("C:\DEST\", "D:") becomes the current directory,
// created first if need be.
bool EnterBaseDirectory(const std::string& given) {
  std::string directory = given;
  if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/') &&
      !(directory.size() == 3 && directory[1] == ':')) {
    directory.pop_back();
  }
  const bool hasDrive = directory.size() >= 2 && directory[1] == ':';
  if (hasDrive && !platform::SelectDrive(directory[0])) return false;
  if (hasDrive && directory.size() == 2) return true;
  platform::MakeDirectory(directory);
  return platform::ChangeDirectory(directory);
}

}  // namespace

int RunExtract(const CommandLine& line) {
  platform::File file;
  lzh::FileSize length = 0;
  if (!OpenArchive(line.archive, file, length)) return kFatal;
  FileSource source(file);
  ArchivePlace place;
  if (!FindArchive(line.archive, source, length, place)) {
    platform::Close(file);
    return kFatal;
  }
  if (!line.baseDirectory.empty() && !EnterBaseDirectory(line.baseDirectory)) {
    Complain(line.baseDirectory, "cannot use as the directory to extract into: " + LastErrorText());
    platform::Close(file);
    return kFatal;
  }
  Outcome outcome;
  ArchiveReader reader(source, place.end, place.start);
  Selection selection(line);
  Extractor extractor(line, source);
  lzh::Entry entry;
  lzh::HeaderStatus status;
  // Names without wildcards that are compared with whole stored paths each name one entry, the
  // first of that path: once all are found the walk ends, so extracting one entry reads the
  // headers up to it, not the whole archive.
  // The test command goes on to the end, since checking the whole archive is its job.
  const bool stopWhenFound = line.command != 't';
  // Where names pick out entries, e and x check the header CRC of those they take, not of every
  // header they pass on the way (the checksum of levels 0 and 1 is checked for all).
  const bool checkEvery = line.command == 't' || line.names.empty();
  std::string rootPrefix;
  while ((status = reader.Next(entry, checkEvery)) == lzh::HeaderStatus::kOk) {
    // Some makers store paths from a root or a drive: they go below the current directory, and
    // names select them by what follows.
    rootPrefix.assign(entry.path, 0, RootPrefixLength(entry.path));
    entry.path.erase(0, rootPrefix.size());
    if (!selection.Selects(entry)) continue;
    if (!checkEvery && (status = reader.Check()) != lzh::HeaderStatus::kOk) break;
    extractor.Handle(entry, rootPrefix);
    if (stopWhenFound && selection.Complete()) {
      status = lzh::HeaderStatus::kEnd;
      break;
    }
  }
  extractor.Drain();
  platform::Close(file);
  FinishDirectories();
  if (status != lzh::HeaderStatus::kEnd) {
    ReportHeaderFault(line.archive, status, reader.Offset());
    outcome.Raise(kFatal);
    extractor.CountHeaderFault();
  }
  if (!selection.ReportUnused()) outcome.Raise(kSkipped);
  extractor.Summarise(outcome);
  return outcome.status;
}

}  // namespace lzhtool
