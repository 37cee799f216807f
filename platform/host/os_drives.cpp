// The drive map: DOS_DRIVES, the current drive and the current directory of every drive.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"

namespace platform::host {
namespace {

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

std::string WorkingDirectory() {
  std::string dir;
  if (char* cwd = getcwd(nullptr, 0)) {
    dir = cwd;
    std::free(cwd);
  }
  return dir;
}

std::string RealPath(const std::string& path) {
  std::string real;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

// Whether path is dir or lies below it.
bool WithinDirectory(const std::string& path, const std::string& dir) {
  return path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

// The components of cwd below root, when cwd lies inside it. cwd is as getcwd gives it: it
// names no symbolic link and no "." or "..", so a root spelt as the start of it is the root's
// real path already, and needs no realpath (which reads every component as a link).
bool Below(const std::string& root, const std::string& cwd, std::vector<std::string>& parts) {
  std::string real = root.size() > 1 && WithinDirectory(cwd, root) ? root : RealPath(root);
  if (real.empty()) return false;
  size_t start;
  if (real == "/") {
    start = 1;
  } else if (WithinDirectory(cwd, real)) {
    start = real.size() + 1;
  } else {
    return false;
  }
  parts.clear();
  while (start < cwd.size()) {
    size_t slash = cwd.find('/', start);
    if (slash == std::string::npos) slash = cwd.size();
    if (slash > start) parts.push_back(cwd.substr(start, slash - start));
    start = slash + 1;
  }
  return true;
}

// A program started with a drive map starts on the drive and in the directory that hold its
// working directory, so a child of the installer finds itself where its parent was. The drive
// listed first wins when drives overlap. False when no drive holds the working directory.
bool PlaceAtWorkingDirectory(DriveTable& table, const std::string& cwd) {
  auto tryDrive = [&](int d) {
    Drive& drive = table.drives[d];
    if (!drive.mapped || !Below(drive.root, cwd, drive.dir)) return false;
    table.current = d;
    return true;
  };
  if (tryDrive(table.first)) return true;
  size_t bestLength = 0;
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = table.drives[d];
    if (!drive.mapped || d == table.first) continue;
    std::vector<std::string> parts;
    std::string real = RealPath(drive.root);
    if (Below(drive.root, cwd, parts) && real.size() >= bestLength) {
      bestLength = real.size();
      best = d;
    }
  }
  return best >= 0 && tryDrive(best);
}

void Load(DriveTable& table) {
  table.loaded = true;
  std::string map = GetEnv("DOS_DRIVES");
  if (map.empty()) {
    // Without a map, C is where the program was started, so a package installs below the
    // directory it was run from and nowhere else.
    table.drives[2] = Drive{true, WorkingDirectory(), {}};
    table.current = table.first = 2;
    return;
  }
  if (!ParseDriveMap(map, table)) {
    SetError(kNoError);
    Fail("DOS_DRIVES is not a drive map such as C=/home/ann/dos;D=/media/stick");
  }
  const std::string cwd = WorkingDirectory();
  // Started on a drive, the process stands where DOS stands already.
  if (PlaceAtWorkingDirectory(table, cwd)) return;
  table.offMap = cwd.empty() ? "." : cwd;
  // Started outside every drive: the process moves to where DOS now stands, so that a child
  // started later begins there too.
  const Drive& drive = table.drives[table.current];
  if (chdir(HostPathOf(drive, drive.dir, drive.dir.size()).c_str()) != 0) return;
}

}  // namespace

DriveTable& Drives() {
  static DriveTable table;
  if (!table.loaded) Load(table);
  return table;
}

bool ParseDriveMap(std::string_view map, DriveTable& table) {
  DriveTable parsed;
  parsed.loaded = true;
  bool any = false;
  while (!map.empty()) {
    size_t end = map.find(';');
    std::string_view entry = map.substr(0, end);
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    if (entry.empty()) continue;
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') return false;
    int d = DriveIndex(entry[0]);
    if (d < 0 || parsed.drives[d].mapped) return false;
    std::string root(entry.substr(2));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.find('\0') != std::string::npos) return false;
    parsed.drives[d] = Drive{true, root, {}};
    if (!any) parsed.current = parsed.first = d;
    any = true;
  }
  if (!any) return false;
  table = parsed;
  return true;
}

std::string DriveMapText() {
  const DriveTable& table = Drives();
  std::string text;
  auto add = [&](int d) {
    if (!text.empty()) text += ';';
    text += static_cast<char>('A' + d);
    text += '=';
    text += table.drives[d].root;
  };
  add(table.current);
  for (int d = 0; d < 26; ++d)
    if (table.drives[d].mapped && d != table.current) add(d);
  return text;
}

std::string StartedOffTheMap() {
  return Drives().offMap;
}

void FollowCurrentDirectory() {
  const DriveTable& table = Drives();
  const Drive& drive = table.drives[table.current];
  std::string dir = HostPathOf(drive, drive.dir, drive.dir.size());
  // A directory that has gone away is reported by the next operation that uses it.
  if (chdir(dir.c_str()) != 0) return;
}

bool SetDriveMap(std::string_view map) {
  DriveTable& table = Drives();
  if (!ParseDriveMap(map, table)) return false;
  ForgetDirectories();
  FollowCurrentDirectory();
  return true;
}

}  // namespace platform::host

namespace platform {

using host::Drives;

int CurrentDrive() {
  return Drives().current + 1;
}

bool SelectDrive(char letter) {
  int d = host::DriveIndex(letter);
  if (d < 0) return host::Failure(kIllegalFunction);
  host::DriveTable& table = Drives();
  if (!table.drives[d].mapped) return host::Failure(kDeviceUnavailable);
  table.current = d;
  host::FollowCurrentDirectory();
  return true;
}

bool CurrentDirectory(std::string& dir) {
  const host::DriveTable& table = Drives();
  dir = static_cast<char>('A' + table.current);
  dir += ":\\";
  const auto& parts = table.drives[table.current].dir;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dir += '\\';
    dir += parts[i];
  }
  return true;
}

namespace {

// The directory last made current through a path with a drive and every part spelt as the
// host spells it, and where that led. The same path again (the installer enters the directory
// of every file it installs) needs no matching of its parts: an exact spelling is what the
// matching finds first, and chdir alone tells that it still leads to a directory we may enter.
struct Entered {
  std::string path, root, host;
  int drive = -1;
  std::vector<std::string> parts;
};
Entered entered;

bool SpeltAsOnHost(std::string_view path, const std::vector<std::string>& parts) {
  if (!host::HasDriveAndRoot(path)) return false;
  size_t i = 0;
  for (size_t start = 3; start < path.size();) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (name[0] == '.' || name.back() == '.' || i == parts.size() || parts[i] != name) return false;
    ++i;
  }
  return i == parts.size();
}

}  // namespace

bool ChangeDirectory(std::string_view path) {
  host::DriveTable& table = Drives();
  if (entered.drive == table.current && path == entered.path &&
      table.drives[entered.drive].root == entered.root && chdir(entered.host.c_str()) == 0) {
    table.drives[entered.drive].dir = entered.parts;
    return true;
  }
  host::DosPath target;
  if (!host::Resolve(path, target)) return false;
  struct stat st {};
  if (stat(target.host.c_str(), &st) != 0)
    return host::ErrnoFailure(errno, host::Use::kDirectory, target.host);
  if (!S_ISDIR(st.st_mode)) return host::Failure(kPathNotFound);
  if (access(target.host.c_str(), X_OK) != 0) return host::Failure(kPathAccessError);
  table.drives[target.drive].dir = target.parts;
  if (target.drive == table.current) host::FollowCurrentDirectory();
  if (target.drive == table.current && SpeltAsOnHost(path, target.parts))
    entered = {std::string(path), table.drives[target.drive].root, target.host, target.drive,
               target.parts};
  return true;
}

bool MakeDirectory(std::string_view path) {
  host::DosPath target;
  if (!host::Resolve(path, target)) return false;
  if (target.parts.empty()) return host::Failure(kPathAccessError);  // the root exists
  if (mkdir(target.host.c_str(), 0777) != 0)
    return host::ErrnoFailure(errno, host::Use::kDirectory, target.host);
  host::NoteCreated(target.host);
  return true;
}

int32_t FreeBytes(int drive) {
  if (host::Hooks().freeBytes) {
    int32_t bytes = host::Hooks().freeBytes(drive);
    if (bytes >= 0) return bytes;
  }
  const host::DriveTable& table = Drives();
  if (drive == 0) drive = table.current + 1;
  if (drive < 1 || drive > 26 || !table.drives[drive - 1].mapped) return 0;
  struct statvfs fs {};
  if (statvfs(table.drives[drive - 1].root.c_str(), &fs) != 0) return 0;
  // A file system out of inodes takes no file whatever its free blocks: it is as full as a DOS
  // disk with no free directory entry. (f_files is 0 where there is no such limit.)
  if (fs.f_files != 0 && fs.f_favail == 0) return 0;
  // DOS reports large drives as 2 GB less one byte, so 32-bit sums of sizes cannot overflow.
  uint64_t bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace platform
