/*
 * Assembles a package in memory and on disk: the stub is loaded and patched, the other inputs are
 * read and checked, the record is encoded, and then everything goes out in a fixed order to a
 * temporary file beside the output. Temporary owns that file's name and OutputFile its descriptor;
 * a rename puts the result in place at the end. A global buffer shares the name with the signal
 * handler, so just one Temporary may exist at a time.
 */
#include "tools/mkpackage/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>

#include "installer/package_layout.h"
#include "tools/mkpackage/archive.h"
#include "tools/mkpackage/record.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

// The temporary file's name for the signal handler, which may only unlink it.
char g_temporary[4096];

// After the unlink the default action is restored and the signal raised again, so that the parent
// process sees a death by that signal and not a normal exit.
void RemoveTemporaryAndDie(int signal) {
  if (g_temporary[0] != '\0') unlink(g_temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Owns the temporary file from its creation to the rename. Unless Keep succeeded, the destructor
// removes the file, which covers every exception thrown while the package is written.
class Temporary {
 public:
  explicit Temporary(const fs::path& output) {
    // The file is made in the output's own directory, because rename cannot move a file across
    // file systems. For out/GAME.EXE the pattern is out/.GAME.EXE.XXXXXX.
    fs::path dir = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    std::string pattern = (dir / ("." + output.filename().string() + ".XXXXXX")).string();
    if (pattern.size() >= sizeof g_temporary)
      throw Failure(output.string() + ": the name is too long");
    // The handlers are in place before the file exists, and mkstemp fills in the very name
    // they unlink, so that no moment leaves a stray file behind.
    std::strcpy(g_temporary, pattern.c_str());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemoveTemporaryAndDie);
    fd_ = mkstemp(g_temporary);
    if (fd_ < 0) {
      int error = errno;
      // The destructor does not run when a constructor throws, so the buffer and the handlers are
      // reset here. The error number is saved first because Release makes calls that may change
      // it.
      Release();
      throw Failure(output.string() + ": cannot be created (" + std::strerror(error) + ")");
    }
    path_ = g_temporary;
  }
  ~Temporary() {
    if (!kept_ && !path_.empty()) unlink(path_.c_str());
    Release();
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Hands the descriptor over to the caller, who must close it; the member becomes -1, so a second
  // call gets no usable descriptor.
  int TakeDescriptor() { return std::exchange(fd_, -1); }
  const fs::path& Path() const { return path_; }
  void Keep(const fs::path& output) {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. mkstemp
    // creates files for the owner alone; with a mask of 022 the package ends up with mode 0755.
    mode_t mask = umask(0);
    umask(mask);
    if (chmod(path_.c_str(), 0777 & ~mask) != 0 || rename(path_.c_str(), output.c_str()) != 0)
      throw Failure(output.string() + ": cannot be written (" + std::strerror(errno) + ")");
    // Set only after the rename, when the temporary name no longer exists and the destructor has
    // nothing to remove.
    kept_ = true;
  }

 private:
  static void Release() {
    g_temporary[0] = '\0';
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  }

  int fd_ = -1;
  fs::path path_;
  bool kept_ = false;
};

// The size is tested before the file is loaded, so that one over the limit is refused without
// being read into memory.
std::string Segment(const fs::path& path, const char* what, bool checkLimit) {
  std::error_code error;
  uintmax_t size = fs::file_size(path, error);
  if (error)
    throw Failure(std::string(what) + " " + path.string() + ": cannot be read (" + error.message() +
                  ")");
  if (checkLimit && size > static_cast<uintmax_t>(layout::kMaxSegment))
    throw Failure(std::string(what) + " " + path.string() + ": " + std::to_string(size) +
                  " bytes, more than the 327,679,999 the installer can copy");
  return ReadWholeFile(path);
}

Record MakeRecord(const Settings& settings, const Product& product) {
  Record record;
  record.productName = settings.productName;
  record.defaultDir = settings.defaultDir;
  record.startCommand = settings.startCommand;
  record.screenTitle = settings.screenTitle;
  record.basePath = settings.basePath;
  record.startHint = settings.startHint;
  record.colourMode = settings.colourMode;
  record.colours = settings.colours;
  record.dirList = product.dirList;
  for (const auto& file : product.files) record.sizes.push_back(static_cast<int32_t>(file.size));
  return record;
}

}  // namespace

// Every refusal adds exactly one error and leaves the stub unchanged, since all the tests come
// before the first write. BuildPackage relies on this when it throws errors.front().
bool PatchStub(std::string& stub, const std::string& packageName, std::vector<std::string>& errors,
               const std::string& stubName) {
  std::string_view magic(layout::kPatchMagic, layout::kPatchMagicLength);
  size_t at = stub.find(magic);
  if (at == std::string::npos) {
    errors.push_back("stub " + stubName + ": no patch record (ZPKSTUB1): not the installer");
    return false;
  }
  // The search resumes one byte after the first match. With two records it would be unclear which
  // one to patch.
  if (stub.find(magic, at + 1) != std::string::npos) {
    errors.push_back("stub " + stubName + ": more than one ZPKSTUB1 record");
    return false;
  }
  if (at + layout::kPatchRecordLength > stub.size()) {
    errors.push_back("stub " + stubName + ": the patch record runs past the end of the file");
    return false;
  }
  uint32_t recorded = 0;
  // The length is stored low byte first, so it is put together from the last byte down to the
  // first.
  for (int i = 3; i >= 0; --i)
    recorded = recorded << 8 | static_cast<uint8_t>(stub[at + layout::kPatchLengthOffset + i]);
  // An unpatched stub carries the length -1 (or 0); any other length not its own means the
  // file is a package already, and packaging it again would bury the first one inside.
  if (recorded != 0 && recorded != 0xFFFFFFFF && recorded != stub.size()) {
    errors.push_back("stub " + stubName + ": already a package (its record gives a stub of " +
                     std::to_string(recorded) + " bytes, the file has " +
                     std::to_string(stub.size()) + ")");
    return false;
  }
  if (stub.size() > static_cast<size_t>(INT32_MAX)) {
    errors.push_back("stub " + stubName + ": too large");
    return false;
  }
  std::string name = packageName;
  // The name is padded with spaces or cut to the field's exact width. The replacement therefore
  // keeps the stub's size, and the length written next stays true.
  name.resize(layout::kPatchNameLength, ' ');
  stub.replace(at + layout::kPatchNameOffset, layout::kPatchNameLength, name);
  auto length = static_cast<uint32_t>(stub.size());
  // Low byte first: a stub of 0x00012345 bytes is stored as 45 23 01 00.
  for (int i = 0; i < 4; ++i)
    stub[at + layout::kPatchLengthOffset + i] = static_cast<char>(length >> (8 * i));
  return true;
}

void BuildPackage(const Settings& settings, const Product& product) {
  std::string stub = Segment(settings.stub, "stub", false);
  std::vector<std::string> errors;
  if (!PatchStub(stub, settings.packageName, errors, settings.stub.string()))
    throw Failure(errors.front());
  std::string archiver = Segment(settings.archiver, "archiver", true);
  std::string readme;
  if (settings.readme) {
    const std::string bytes = Segment(*settings.readme, "read-me", true);
    if (auto missing = FirstUnmappable(bytes); missing && !settings.replaceUnmappable)
      throw Failure("read-me " + settings.readme->string() + ", line " +
                    std::to_string(missing->line) + ", column " + std::to_string(missing->column) +
                    ": " + missing->shown +
                    " is not in code page 437 (--replace-unmappable stores ? for it)");
    readme = ReadMeText(bytes);
    // Measured again after the conversion, because CR LF line ends and expanded tabs can make the
    // text longer than the file that passed the first test.
    if (readme.size() > static_cast<size_t>(layout::kMaxSegment))
      throw Failure("read-me " + settings.readme->string() + ": " + std::to_string(readme.size()) +
                    " bytes, more than the 327,679,999 the installer can copy");
  }

  Record record = MakeRecord(settings, product);
  // The check covers the stub as it will be written, so it must be computed after PatchStub has
  // changed the bytes.
  record.spareWord1 = static_cast<int16_t>(SegmentCheck(kCheckStart, stub.data(), stub.size()));
  uint32_t readmeCheck = settings.readme ? CheckWithLength(readme) : 0;
  // The read-me's check takes the high 16 bits and the archiver's the low 16: 0x1234 and 0xABCD
  // give 0x1234ABCD. Without a read-me the high half is 0.
  record.spareLong = static_cast<int32_t>(readmeCheck << 16 | CheckWithLength(archiver));
  std::string config = EncodeRecord(record);

  // Declared before out, so that when an exception unwinds, the file is closed first and unlinked
  // afterwards.
  Temporary temporary(settings.output);
  OutputFile out(temporary.TakeDescriptor(), temporary.Path());
  out.Write(stub);
  out.Write32(static_cast<int32_t>(config.size()));
  out.Write(config);
  // The archive's length is known only after it has been written, so a 0 holds its place and is
  // overwritten below. With a stub of 50,000 bytes and a record of 600, the record's length stands
  // at 50,000, this field at 50,604 and the archive starts at 50,608.
  uint64_t lengthAt = out.Tell();
  out.Write32(0);
  Progress progress(product.totalBytes, settings.quiet);
  uint64_t archiveLength = WriteArchive(product, settings.method, out, progress);
  progress.Finish();
  uint64_t end = out.Tell();
  out.Seek(lengthAt);
  out.Write32(static_cast<int32_t>(archiveLength));
  // Back to the end of the archive; without this the archiver would overwrite the archive's first
  // bytes.
  out.Seek(end);
  out.Write32(static_cast<int32_t>(archiver.size()));
  out.Write(archiver);
  if (settings.readme) {
    out.Write32(static_cast<int32_t>(readme.size()));
    out.Write(readme);
  }
  // The data must be flushed, synced and closed before the rename, so that a late write error
  // still leaves the output's name untouched.
  out.Finish(out.Tell());
  temporary.Keep(settings.output);
}

}  // namespace mkpackage
