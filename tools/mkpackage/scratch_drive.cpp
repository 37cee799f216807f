/*
 * Sets up the place where a package is run: the package is checked and read, then copied into a
 * directory standing for a drive, if need be with another archiver in it, and the files found
 * there can be listed. A ScratchDrive makes at most one temporary directory, on first need, and
 * puts its drives and side files below it. That directory's name is also held in a buffer shared
 * with the signal handlers, so only one drive at a time may own a temporary directory.
 */
#include "tools/mkpackage/scratch_drive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "installer/package_layout.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/record.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

// The temporary directory for the signal handler. A handler may not walk a tree, but it may
// start a program: rm removes it, then the signal ends the process as it would have.
char g_temporary[4096];

// Waiting for rm before raising the signal again makes sure the tree is gone when the process
// ends. The default action has to be restored first, or the raise would only call this handler
// once more. In the child, _exit skips the exit handlers and buffered output inherited from the
// parent.
void RemoveTemporaryAndDie(int signal) {
  if (g_temporary[0] != '\0') {
    const pid_t remover = fork();
    if (remover == 0) {
      char rm[] = "rm", force[] = "-rf", end[] = "--";
      char* argv[] = {rm, force, end, g_temporary, nullptr};
      char* envp[] = {nullptr};
      execve("/bin/rm", argv, envp);
      _exit(127);
    }
    if (remover > 0) waitpid(remover, nullptr, 0);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Beside installs the handlers and the destructor resets them from this one list, so the two stay
// in step.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

PackageView OpenPackage(const std::string& package) {
  InputFile file(package);
  PackageView view;
  std::vector<std::string> faults;
  if (!ReadPackage(file, view, faults)) {
    std::string message = package + ": not a package the installer can run";
    for (const std::string& fault : faults) message += "\n  " + fault;
    throw Failure(message);
  }
  return view;
}

bool DosArchiver(const InputFile& file, const PackageView& view) {
  // The length is tested first, so a segment shorter than two bytes never matches on bytes that
  // belong to whatever follows it.
  return view.archiver.length >= 2 && file.Read(view.archiver.offset, 2) == "MZ";
}

ScratchDrive::ScratchDrive(const fs::path& keep) {
  std::error_code error;
  if (!keep.empty()) {
    if (fs::exists(keep, error) && !fs::is_directory(keep, error))
      throw Failure(keep.string() + ": not a directory");
    fs::create_directories(keep, error);
    if (error) throw Failure(keep.string() + ": cannot be created (" + error.message() + ")");
    if (!fs::is_empty(keep, error))
      throw Failure(keep.string() + ": not empty; the drive must hold only the package");
    // The path is made absolute because a run may change the current directory. temporary_ stays
    // empty for a kept drive until Beside or Sibling is called.
    root_ = fs::absolute(keep);
    kept_ = true;
    return;
  }
  root_ = Sibling('C');
}

ScratchDrive::~ScratchDrive() {
  std::error_code error;
  // An empty name means that no directory was made and no handler installed by this object.
  if (temporary_.empty()) return;
  // The name is cleared only after the removal, so a signal arriving halfway still finds it and
  // lets rm finish the work. The error code overload keeps a failed removal from throwing out of
  // the destructor.
  fs::remove_all(temporary_, error);
  g_temporary[0] = '\0';
  for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
}

fs::path ScratchDrive::Beside(const std::string& name) {
  // A kept drive has its neighbours in a temporary place all the same: only drive C is kept.
  if (temporary_.empty()) {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "mkpackage-drive.XXXXXX").string();
    // A name as long as the buffer is refused too, since strcpy also writes a closing zero byte.
    if (pattern.size() >= sizeof g_temporary) throw Failure(pattern + ": the name is too long");
    // The handlers are in place before the directory exists, and mkdtemp fills in the very
    // name they remove, so that no moment leaves a stray drive behind.
    std::strcpy(g_temporary, pattern.c_str());
    for (int signal : kEndingSignals) std::signal(signal, RemoveTemporaryAndDie);
    if (mkdtemp(g_temporary) == nullptr) {
      // errno is saved at once, before building the message can change it.
      const int reason = errno;
      g_temporary[0] = '\0';
      throw Failure(pattern + ": cannot be created (" + std::strerror(reason) + ")");
    }
    temporary_ = g_temporary;
  }
  // Only the path is formed here; whoever asks for it creates the file or directory.
  return temporary_ / name;
}

fs::path ScratchDrive::Sibling(char letter) {
  const fs::path dir = Beside(std::string(1, letter));
  std::error_code error;
  // An existing directory is no error, so asking twice for a letter gives the same drive.
  fs::create_directory(dir, error);
  if (error) throw Failure(dir.string() + ": cannot be created (" + error.message() + ")");
  return dir;
}

namespace {

// Each pass moves on by the bytes really read, so a short read is simply continued. An empty read
// has to throw, because length would otherwise never reach zero.
void CopyRange(const InputFile& from, uint64_t offset, uint64_t length, OutputFile& to) {
  constexpr size_t kChunk = 1 << 20;
  while (length > 0) {
    const std::string bytes =
        from.Read(offset, static_cast<size_t>(std::min<uint64_t>(length, kChunk)));
    if (bytes.empty()) throw Failure(to.Path().string() + ": the package was cut short");
    to.Write(bytes);
    offset += bytes.size();
    length -= bytes.size();
  }
}

}  // namespace

// The view must come from this same package, as its offsets decide which ranges are copied.
fs::path PlacePackage(const std::string& package, const PackageView& view, const fs::path& dir,
                      const fs::path& archiver) {
  const InputFile file(package);
  const fs::path copy = dir / view.packageName;
  const int fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0755);
  if (fd < 0) throw Failure(copy.string() + ": cannot be created (" + std::strerror(errno) + ")");
  OutputFile out(fd, copy);
  if (archiver.empty()) {
    CopyRange(file, 0, file.Size(), out);
  } else {
    const std::string program = ReadWholeFile(archiver);
    // The record carries the archiver's check sum, and its own over that: both follow the
    // archiver put in.
    std::string config = view.configBytes;
    const auto put16 = [&config](size_t at, uint16_t value) {
      config[at] = static_cast<char>(value & 0xFF);
      config[at + 1] = static_cast<char>(value >> 8);
    };
    // Only the low word of SpareLong changes; the high word keeps the read-me's sum. The record's
    // own sum covers this field and therefore has to be computed after it.
    put16(layout::kSpareLong, CheckWithLength(program));
    put16(layout::kSpareWord2, RecordCheck(config));
    CopyRange(file, 0, view.config.offset, out);
    // The record keeps its size, so the length field copied ahead of it still holds.
    out.Write(config);
    CopyRange(file, view.archive.lengthAt, view.archiver.lengthAt - view.archive.lengthAt, out);
    out.Write32(static_cast<int32_t>(program.size()));
    out.Write(program);
    // Whatever follows the old archiver is copied unchanged, even though a new archiver of another
    // size shifts its position.
    const uint64_t rest = view.archiver.offset + view.archiver.length;
    CopyRange(file, rest, file.Size() - rest, out);
  }
  out.Finish(out.Tell());
  return copy;
}

std::vector<std::string> FilesBelow(const fs::path& root, const std::string& skip) {
  std::vector<std::string> names;
  std::error_code error;
  // An error while walking ends the list quietly with the names found so far.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string name = fs::relative(it->path(), root, error).generic_string();
    // The comparison comes before the slash is added, so skip is given without one. Skipping a
    // directory leaves out its own entry but not its contents.
    if (name == skip) continue;
    if (it->is_directory(error) && !it->is_symlink(error)) name += '/';
    names.push_back(name);
  }
  // Directory order is unspecified, so sorting is what makes two lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mkpackage
