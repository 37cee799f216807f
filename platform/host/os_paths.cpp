// DOS paths on the host: drive letter, current directories, case-insensitive names.
#include <sys/stat.h>

#include <string>

#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"

namespace platform::host {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host's spelling of name inside dir: the exact name when it exists, otherwise the first
// (in byte order) of the entries that differ only in case, otherwise name itself, which is then
// created as given. found is set when dir is known to exist, absent when a reading of dir that
// is still current has no such name in any case.
std::string Match(const std::string& dir, std::string_view name, bool& found, bool& absent) {
  std::string exact(name);
  std::string known;
  absent = false;
  // A directory read before answers for itself: one look at its times instead of one at the name.
  if (KnownSpelling(dir, name, known, found)) {
    absent = known.empty();
    return absent ? exact : known;
  }
  struct stat st {};
  std::string full = dir == "/" ? "/" + exact : dir + "/" + exact;
  if (lstat(full.c_str(), &st) == 0) {
    found = true;
    return exact;
  }
  std::string other = FindIgnoringCase(dir, name, found);
  return other.empty() ? exact : other;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string_view LastComponent(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view ExtensionOf(std::string_view path) {
  std::string_view name = LastComponent(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool IsDevice(std::string_view name, std::string_view device) {
  name = LastComponent(name.substr(0, name.size() - (!name.empty() && name.back() == ':')));
  return EqualsIgnoreCase(name.substr(0, name.find('.')), device);
}

std::string HostPathOf(const Drive& drive, const std::vector<std::string>& parts, size_t count) {
  std::string host = drive.root;
  for (size_t i = 0; i < count; ++i) {
    if (host.back() != '/') host += '/';
    host += parts[i];
  }
  return host;
}

std::string HostDirectoryOf(const std::string& host) {
  const size_t cut = host.rfind('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : host.substr(0, cut);
}

bool HasDriveAndRoot(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool Resolve(std::string_view path, DosPath& out) {
  DriveTable& table = Drives();
  // DOS ends a path at its first NUL; a hidden tail is never what the caller meant.
  if (path.find('\0') != std::string_view::npos) return Failure(kPathNotFound);
  int d = table.current;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = Upper(path[0]);
    if (letter < 'A' || letter > 'Z') return Failure(kDeviceUnavailable);
    d = letter - 'A';
    path.remove_prefix(2);
  }
  const Drive& drive = table.drives[d];
  if (!drive.mapped) return Failure(kDeviceUnavailable);
  std::vector<std::string> parts;
  // A mapped drive without its directory is a drive with no disk in it. Anything found below
  // the root shows that the root is there, which spares most calls a look at it of their own.
  bool rootFound = false;
  const auto fail = [&](int16_t code) {
    return Failure(!rootFound && !IsDirectory(drive.root) ? int16_t{kDiskNotReady} : code);
  };
  if (path.empty() || !IsSeparator(path[0])) parts = drive.dir;
  bool lastAbsent = false;
  while (!path.empty()) {
    size_t end = path.find_first_of("\\/");
    std::string_view name = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    lastAbsent = false;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();  // the root's parent is the root, as on DOS
      continue;
    }
    if (table.hostNames) {
      parts.emplace_back(name);
      continue;
    }
    // "NAME." is NAME without an extension; a name of dots alone names nothing.
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty()) return fail(kPathNotFound);
    bool found = false;
    parts.push_back(Match(HostPathOf(drive, parts, parts.size()), name, found, lastAbsent));
    rootFound = rootFound || found;
  }
  if (!rootFound && !IsDirectory(drive.root)) return Failure(kDiskNotReady);
  out.drive = d;
  out.absent = lastAbsent;
  out.host = HostPathOf(drive, parts, parts.size());
  out.parts = std::move(parts);
  return true;
}

}  // namespace platform::host
