// The host side of directory walking, file dates and link checks. DOS paths are resolved by the
// host platform's own resolver, so these services see exactly the files that Open would.
#include "tools/lzh/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"
#include "tools/lzh/names.h"
#include "tools/lzh/report.h"
#include "tools/lzh/terminal_names.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

// DOS keeps 2-second steps from 1980 to 2107; times outside are held at the ends.
uint32_t DosTimeOf(time_t when) {
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr) return 0;
  if (local.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  if (local.tm_year > 207) return 0xFF9FBF7Du;          // 2107-12-31 23:59:58
  const auto date =
      static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const auto time =
      static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

// A file's time as the archive keeps it: UTC seconds within what 32 bits hold.
uint32_t UnixTimeOf(time_t when) {
  if (when < 0) return 0;
  if (static_cast<uint64_t>(when) > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(when);
}

// Permission bits that extraction gives back: never set-user-ID or set-group-ID, which would
// let a stranger's archive hand out privileges; directories keep the sticky bit, which only
// restricts who may delete in them.
constexpr mode_t kFileModeBits = 0777;
constexpr mode_t kDirectoryModeBits = 01777;

bool MetadataFailure() {
  return platform::host::ErrnoFailure(errno, platform::host::Use::kReadWrite);
}

FileStamp StampOf(const lzh::Entry& entry, mode_t modeBits) {
  FileStamp stamp;
  if (entry.hasUnixTime ? entry.unixTime != 0 : entry.dosDateTime != 0) {
    stamp.setTime = true;
    stamp.time = entry.hasUnixTime ? static_cast<time_t>(entry.unixTime)
                                   : platform::host::TimeOfDos(entry.dosDateTime);
  }
  stamp.mode = static_cast<uint16_t>(entry.unixMode & modeBits);
  stamp.setMode = entry.unixMode != 0;
  return stamp;
}

bool ApplyMetadata(int fd, const lzh::Entry& entry, mode_t modeBits) {
  const int16_t code = ApplyStamp(fd, StampOf(entry, modeBits));
  return code == 0 || platform::host::Failure(code);
}

bool HostPath(std::string_view dosPath, std::string& host) {
  platform::host::DosPath resolved;
  if (!platform::host::Resolve(dosPath, resolved)) return false;
  host = resolved.host;
  return true;
}

// The names in a host directory (without "." and ".."), in the order of their stored
// (upper-case) names, whatever order the host lists them in.
bool ListDirectory(const std::string& host, std::vector<std::string>& names) {
  // <dirent.h> rather than <filesystem>: the latter brings locales and streams into a program
  // that is meant to start fast.
  DIR* directory = opendir(host.c_str());
  if (directory == nullptr) return false;
  while (const dirent* item = readdir(directory)) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
  return true;
}

// A name as a stores it: in upper case, as DOS LHA stores it, for DOS paths; as the host spells
// it for host paths, so that an archive made on the host gives back the same names.
std::string StoredName(std::string_view name) {
  return platform::host::Drives().hostNames ? std::string(name) : UpperCase(name);
}

class Walker {
 public:
  Walker(bool withDirectories, std::vector<SourceFile>& out, int& skipped)
      : withDirectories_(withDirectories), out_(out), skipped_(skipped) {}

  // One directory: its files and subdirectories in name order, each subdirectory's contents
  // right after it.
  void Directory(const std::string& host, const std::string& dos, const std::string& stored) {
    std::vector<std::string> names;
    if (!ListDirectory(host, names)) {
      Complain(dos, "cannot read the directory");
      ++skipped_;
      return;
    }
    const std::string prefix = host == "/" ? host : host + "/";
    for (const std::string& name : names) {
      Item(prefix + name, dos + "\\" + name, stored + StoredName(name));
    }
  }

  void Item(const std::string& host, const std::string& dos, const std::string& stored) {
    struct stat info {};
    if (lstat(host.c_str(), &info) != 0) {
      Complain(dos, "cannot be read");
      ++skipped_;
    } else if (S_ISLNK(info.st_mode)) {
      Complain(dos, "symbolic link, not added");
      ++skipped_;
    } else if (S_ISDIR(info.st_mode)) {
      if (withDirectories_) {
        out_.push_back(
            {dos, stored + "/", DosTimeOf(info.st_mtime), UnixTimeOf(info.st_mtime), true, true});
      }
      Directory(host, dos, stored + "/");
    } else if (!S_ISREG(info.st_mode)) {
      Complain(dos, "not a regular file, not added");
      ++skipped_;
    } else {
      out_.push_back(
          {dos, stored, DosTimeOf(info.st_mtime), UnixTimeOf(info.st_mtime), true, false});
    }
  }

 private:
  bool withDirectories_;
  std::vector<SourceFile>& out_;
  int& skipped_;
};

}  // namespace

bool UseHostPathsWithoutDriveMap() {
  return platform::host::UseHostPaths();
}

void FitToHostPaths(CommandLine& line) {
  line.hostPaths = true;
  ShowNamesThrough(&TerminalName);
  if (line.archiveExtended && !platform::FileExists(line.archive)) {
    // NAME.LZH, else NAME.lzh, else a file NAME that exists as it is given.
    const std::string given = line.archive.substr(0, line.archive.size() - 4);
    line.archive = given + ".lzh";
    if (!platform::FileExists(line.archive) && platform::FileExists(given)) line.archive = given;
  }
  const bool extracting = line.command == 'e' || line.command == 'x';
  if (!extracting || !line.baseDirectory.empty() || line.names.empty()) return;
  std::string host;
  struct stat info {};
  if (HostPath(line.names.front(), host) && stat(host.c_str(), &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    line.baseDirectory = line.names.front() + "/";
    line.names.erase(line.names.begin());
  }
}

// A path whose last part holds '*' or '?' (which the shell left alone, or which DOS never
// expands): every name in its directory that the part matches, as DOS LHA takes it (case
// ignored, "*.*" also for names without an extension). Names beginning with '.' match only a
// part that begins with '.' too, as in a shell.
bool CollectMatches(std::string_view dosPath, bool withDirectories, std::vector<SourceFile>& out,
                    int& skipped) {
  const size_t cut = dosPath.find_last_of("\\/:");
  const std::string_view directory =
      cut == std::string_view::npos ? "" : dosPath.substr(0, cut + 1);
  const std::string_view part = dosPath.substr(directory.size());
  platform::host::DosPath resolved;
  std::vector<std::string> names;
  if (!platform::host::Resolve(directory, resolved) || !ListDirectory(resolved.host, names)) {
    Complain(dosPath, "not found");
    return false;
  }
  const NamePattern pattern(part, true);
  bool any = false;
  for (const std::string& name : names) {
    if (name[0] == '.' && part[0] != '.') continue;
    if (!pattern.Selects(name)) continue;
    any = true;
    if (!CollectSources(std::string(directory) + name, withDirectories, out, skipped)) ++skipped;
  }
  if (!any) Complain(dosPath, "no file matches");
  return any;
}

bool CollectSources(std::string_view dosPath, bool withDirectories, std::vector<SourceFile>& out,
                    int& skipped) {
  platform::host::DosPath resolved;
  struct stat info {};
  if (!platform::host::Resolve(dosPath, resolved) || lstat(resolved.host.c_str(), &info) != 0) {
    const std::string_view last = dosPath.substr(dosPath.find_last_of("\\/:") + 1);
    if (last.find_first_of("*?") != std::string_view::npos) {
      return CollectMatches(dosPath, withDirectories, out, skipped);
    }
    Complain(dosPath, "not found");
    return false;
  }
  // The DOS path again, as the host spells it, so that every name below it resolves directly.
  std::string dos(1, static_cast<char>('A' + resolved.drive));
  dos += ":";
  for (const std::string& part : resolved.parts) dos += "\\" + part;
  if (resolved.parts.empty()) dos += "\\";
  Walker walker(withDirectories, out, skipped);
  if (resolved.parts.empty()) {
    // A drive root has no name of its own: what it holds is stored from the top.
    walker.Directory(resolved.host, dos.substr(0, 2), "");
    return true;
  }
  // "." (or "DIR/.") stands for what the directory holds, stored from the top, as "." does in
  // other archivers.
  std::string_view given = dosPath;
  while (given.size() > 1 && (given.back() == '/' || given.back() == '\\')) given.remove_suffix(1);
  const size_t cut = given.find_last_of("\\/:");
  if (S_ISDIR(info.st_mode) && given.substr(cut == std::string_view::npos ? 0 : cut + 1) == ".") {
    walker.Directory(resolved.host, dos, "");
    return true;
  }
  walker.Item(resolved.host, dos, StoredName(resolved.parts.back()));
  return true;
}

uint32_t FileDosTime(std::string_view dosPath) {
  std::string host;
  struct stat info {};
  if (!HostPath(dosPath, host) || stat(host.c_str(), &info) != 0) return 0;
  return DosTimeOf(info.st_mtime);
}

namespace {
// The host path that the file OpenNewFile opened last is to be named.
std::string newFile;
}  // namespace

bool OpenNewFile(std::string_view dosPath, platform::File& file) {
  return platform::host::OpenNew(dosPath, file, newFile);
}

bool NameNewFile(platform::File file) {
  return platform::host::NameNew(file, newFile);
}

bool RemoveSource(const SourceFile& source) {
  if (!source.isDirectory) return platform::Delete(source.path);
  std::string host;
  if (!HostPath(source.path, host) || rmdir(host.c_str()) != 0) return false;
  platform::host::NoteRemoved(host);
  return true;
}

FileStamp FileStampOf(const lzh::Entry& entry) {
  return StampOf(entry, kFileModeBits);
}

int16_t ApplyStamp(int fd, const FileStamp& stamp) {
  using platform::host::CodeForErrno;
  using platform::host::Use;
  if (stamp.setTime) {
    if (stamp.time == static_cast<time_t>(-1)) return platform::kDeviceIoError;
    const timespec times[2] = {{0, UTIME_OMIT}, {stamp.time, 0}};
    if (futimens(fd, times) != 0) return CodeForErrno(errno, Use::kReadWrite);
  }
  if (stamp.setMode && fchmod(fd, stamp.mode) != 0) return CodeForErrno(errno, Use::kReadWrite);
  return 0;
}

uint32_t EntryLocalTime(const lzh::Entry& entry) {
  if (!entry.hasUnixTime) return entry.dosDateTime;
  return DosTimeOf(static_cast<time_t>(entry.unixTime));
}

bool ApplyFileMetadata(platform::File file, const lzh::Entry& entry) {
  const int fd = platform::host::DescriptorOf(file);
  return fd >= 0 ? ApplyMetadata(fd, entry, kFileModeBits)
                 : platform::host::Failure(platform::kDeviceIoError);
}

bool ApplyDosAttributes(std::string_view dosPath, const lzh::Entry& entry) {
  if ((entry.attribute & 0x01) == 0 || entry.unixMode != 0) return true;
  std::string host;
  if (!HostPath(dosPath, host)) return false;
  const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return MetadataFailure();
  struct stat info {};
  const bool good = fstat(fd, &info) == 0 && fchmod(fd, info.st_mode & 07555) == 0;
  if (!good) MetadataFailure();
  close(fd);
  return good;
}

namespace {

struct MadeDirectory {
  std::string dosPath;
  lzh::Entry entry;  // its time and mode; the path is not kept
};
std::vector<MadeDirectory> madeDirectories;

bool ApplyDirectoryMetadata(std::string_view dosPath, const lzh::Entry& entry) {
  std::string host;
  if (!HostPath(dosPath, host)) return false;
  // Opened without following a link that might have taken the directory's place since.
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return MetadataFailure();
  const bool good = ApplyMetadata(fd, entry, kDirectoryModeBits);
  close(fd);
  return good;
}

}  // namespace

void RememberDirectory(std::string_view dosPath, const lzh::Entry& entry) {
  madeDirectories.push_back({std::string(dosPath), entry});
  madeDirectories.back().entry.path.clear();
}

void FinishDirectories() {
  // Innermost first: a directory's own time is set after those inside it.
  for (size_t i = madeDirectories.size(); i-- > 0;) {
    const MadeDirectory& made = madeDirectories[i];
    if (!ApplyDirectoryMetadata(made.dosPath, made.entry)) {
      Complain(made.dosPath, "cannot set the directory's time or mode: " + LastErrorText());
    }
  }
  madeDirectories.clear();
}

bool SameFile(std::string_view a, std::string_view b) {
  std::string hostA, hostB;
  struct stat infoA {
  }, infoB{};
  return HostPath(a, hostA) && HostPath(b, hostB) && stat(hostA.c_str(), &infoA) == 0 &&
         stat(hostB.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
         infoA.st_ino == infoB.st_ino;
}

bool LinkOnPath(std::string_view relativeDosPath) {
  platform::host::DosPath resolved;
  if (!platform::host::Resolve(relativeDosPath, resolved)) return false;
  const size_t below =
      static_cast<size_t>(std::count(relativeDosPath.begin(), relativeDosPath.end(), '\\') + 1);
  const platform::host::Drive& drive = platform::host::Drives().drives[resolved.drive];
  const size_t count = resolved.parts.size();
  for (size_t i = count >= below ? count - below + 1 : 1; i <= count; ++i) {
    struct stat info {};
    const std::string host = platform::host::HostPathOf(drive, resolved.parts, i);
    if (lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

}  // namespace lzhtool
