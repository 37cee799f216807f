// DOS file handles on host file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"

namespace platform {
namespace {

using host::ErrnoFailure;
using host::Failure;
using host::Use;

// As many handles as a DOS configured with FILES=32 gives a program; the installer needs few,
// and a bounded table makes "too many files" reachable.
constexpr int kHandles = 32;
std::array<int, kHandles> handles = [] {
  std::array<int, kHandles> table{};
  table.fill(-1);
  return table;
}();

// A seek on a regular file is kept here until the next transfer instead of being handed to the
// host at once: a reader that seeks before every read (the archiver walking its headers) then
// costs one pread per read, not an lseek and a read. -1 when the host's own position is current.
// A seek on a regular file to an offset of 0 or more cannot fail, so nothing is reported later.
std::array<off_t, kHandles> pendingSeek = [] {
  std::array<off_t, kHandles> table{};
  table.fill(-1);
  return table;
}();
std::array<bool, kHandles> regularFile{};

int FdOf(File file) {
  if (file < 1 || file > kHandles) return -1;
  // Blocks gathered for the file go out before anything else is done with it.
  if (!host::FlushGathered(file)) return -1;
  return handles[file - 1];
}

// The descriptor with its host position brought up to date, for writes.
int PositionedFd(File file) {
  int fd = FdOf(file);
  if (fd < 0) return -1;
  off_t& pending = pendingSeek[file - 1];
  if (pending >= 0 && lseek(fd, pending, SEEK_SET) < 0) return -1;
  pending = -1;
  return fd;
}

void ForgetHandle(int slot) {
  handles[slot] = -1;
  pendingSeek[slot] = -1;
  regularFile[slot] = false;
}

// Opens without blocking on a FIFO and refuses what DOS has no file for: a directory opens as
// "access denied", a socket or FIFO likewise. openat, since a C library's open may follow
// O_CLOEXEC with an fcntl of its own for kernels that ignored the flag (musl does).
int OpenChecked(const std::string& host, int flags, unsigned mode = 0) {
  int fd = openat(AT_FDCWD, host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // O_NONBLOCK changes nothing for a regular file; a device gets its blocking transfers back.
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// DOS binary access: read and write where allowed, down to reading only where writing is
// refused (a read-only file or disk); a missing file is created empty, nothing is truncated.
int OpenBinary(const std::string& host, unsigned mode, int& err) {
  int fd = OpenChecked(host, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL with O_NOFOLLOW never creates a file through a dangling symbolic link, which could
    // point anywhere outside the drive.
    fd = OpenChecked(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0) host::NoteCreated(host);
    if (fd < 0 && errno == EEXIST) {
      fd = OpenChecked(host, O_RDWR);
      if (fd < 0 && errno == ENOENT) errno = ELOOP;  // the name is a dangling link
    }
  }
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    err = errno;
    fd = OpenChecked(host, O_RDONLY);
    if (fd < 0) errno = err;
  }
  err = errno;
  return fd;
}

}  // namespace

bool Open(std::string_view path, Access access, File& file) {
  host::DosPath target;
  if (!host::Resolve(path, target)) return false;
  int slot = 0;
  while (slot < kHandles && handles[slot] >= 0) ++slot;
  if (slot == kHandles) return Failure(kTooManyFiles);
  unsigned mode = host::CreationMode(path);
  int fd = -1;
  int err = 0;
  Use use = Use::kCreate;
  if (!host::Drives().hostNames && host::IsDevice(path, "NUL")) {
    fd = open("/dev/null", (access == Access::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    err = errno;
  } else if (access == Access::kBinary) {
    fd = OpenBinary(target.host, mode, err);
  } else if (access == Access::kRead) {
    // Without the access time kept up to date where the host lets us (our own files): a reader
    // that reads in many small pieces, as the archiver reads the headers of an archive, would
    // otherwise have every piece look at the time.
    fd = OpenChecked(target.host, O_RDONLY | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = OpenChecked(target.host, O_RDONLY);
    err = errno;
    use = Use::kOpenExisting;
  } else {
    fd = host::OpenReplacing(target.host, mode);
    err = errno;
  }
  if (fd < 0) return ErrnoFailure(err, use, target.host);
  struct stat st {};
  handles[slot] = fd;
  pendingSeek[slot] = -1;
  regularFile[slot] = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  file = static_cast<File>(slot + 1);
  return true;
}

namespace host {

namespace {

// Whether a file without a name can be named here: through /proc, since linkat of the bare
// descriptor (AT_EMPTY_PATH) needs a privilege the archiver does not have. Cleared, for the rest
// of the run, by a file system that has no unnamed files.
bool& UnnamedFilesWork() {
  static bool work = access("/proc/self/fd", X_OK) == 0;
  return work;
}

}  // namespace

bool PlanNew(std::string_view path, std::string& host) {
  if (!UnnamedFilesWork()) return Failure(kPathAccessError);
  DosPath target;
  if (!Resolve(path, target)) return false;
  // Whatever stands under the name, a link included, is for the caller's way of replacing it.
  struct stat st {};
  if (!target.absent && (lstat(target.host.c_str(), &st) == 0 || errno != ENOENT)) {
    return Failure(kPathAccessError);
  }
  host = std::move(target.host);
  return true;
}

int CreateUnnamed(int at, const char* dir, unsigned mode) {
  // O_TMPFILE makes a regular file in dir that no name leads to, which goes when it is closed.
  return openat(at, dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int LinkUnnamed(int fd, int at, const char* name) {
  // linkat never replaces a name: one that appeared meanwhile makes it fail. The bare descriptor
  // is linked where that is allowed (CAP_DAC_READ_SEARCH), which spares the walk through /proc;
  // refused once (ENOENT, or EPERM), it is not tried again.
  static std::atomic<bool> bare{true};
  if (bare.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", at, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    bare.store(false, std::memory_order_relaxed);
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, at, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

bool OpenNew(std::string_view path, File& file, std::string& host) {
  std::string planned;
  if (!PlanNew(path, planned)) return false;
  int slot = 0;
  while (slot < kHandles && handles[slot] >= 0) ++slot;
  if (slot == kHandles) return Failure(kTooManyFiles);
  const int fd = CreateUnnamed(AT_FDCWD, HostDirectoryOf(planned).c_str(), CreationMode(path));
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) UnnamedFilesWork() = false;
    return ErrnoFailure(err, Use::kCreate, planned);
  }
  host = std::move(planned);
  handles[slot] = fd;
  pendingSeek[slot] = -1;
  regularFile[slot] = true;
  file = static_cast<File>(slot + 1);
  return true;
}

bool NameNew(File file, const std::string& host) {
  const int fd = FdOf(file);
  if (fd < 0) return Failure(kDeviceIoError);
  if (const int err = LinkUnnamed(fd, AT_FDCWD, host.c_str())) {
    // Someone else took the name meanwhile: what was read of the directory is out of date.
    if (err == EEXIST) ForgetDirectory(HostDirectoryOf(host));
    return ErrnoFailure(err, Use::kCreate, host);
  }
  NoteCreated(host);
  return true;
}

int16_t WriteFailureCode(ssize_t n, int err) {
  // Fewer bytes stored than asked is a full disk, whatever the host calls it.
  if (n == 0) return kDiskFull;
  const int16_t code = CodeForErrno(err, Use::kReadWrite);
  const bool kept = code == kDeviceIoError || code == kDiskFull || code == kPermissionDenied;
  return kept ? code : static_cast<int16_t>(kPathAccessError);
}

}  // namespace host

bool Read(File file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  int fd = FdOf(file);
  if (fd < 0) return Failure(kDeviceIoError);
  auto* bytes = static_cast<uint8_t*>(buffer);
  off_t& pending = pendingSeek[file - 1];
  while (got < count) {
    ssize_t n = pending >= 0 ? pread(fd, bytes + got, count - got, pending + got)
                             : read(fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // As read would have left it: after what was transferred.
      if (pending >= 0) pending += got;
      return ErrnoFailure(errno, Use::kReadWrite);
    }
    if (n == 0) break;
    got = static_cast<uint16_t>(got + n);
  }
  if (pending >= 0) pending += got;
  return true;
}

bool Write(File file, const void* buffer, uint16_t count) {
  int fd = PositionedFd(file);
  if (fd < 0) return Failure(kDeviceIoError);
  auto* bytes = static_cast<const uint8_t*>(buffer);
  uint16_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failure(host::WriteFailureCode(n, errno));
    done = static_cast<uint16_t>(done + n);
  }
  return true;
}

bool Seek(File file, int32_t offset) {
  return Seek(file, int64_t{offset});
}

bool Seek(File file, int64_t offset) {
  int fd = FdOf(file);
  if (fd < 0 || offset < 0) return Failure(kDeviceIoError);
  if (regularFile[file - 1]) {
    pendingSeek[file - 1] = offset;
    return true;
  }
  if (lseek(fd, offset, SEEK_SET) < 0) return ErrnoFailure(errno, Use::kReadWrite);
  return true;
}

bool Tell(File file, int32_t& offset) {
  int fd = FdOf(file);
  if (fd < 0) return Failure(kDeviceIoError);
  off_t at = pendingSeek[file - 1] >= 0 ? pendingSeek[file - 1] : lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at > INT32_MAX) return Failure(kDeviceIoError);
  offset = static_cast<int32_t>(at);
  return true;
}

bool Length(File file, int32_t& length) {
  int64_t full = 0;
  if (!Length(file, full)) return false;
  if (full > INT32_MAX) return Failure(kDeviceIoError);
  length = static_cast<int32_t>(full);
  return true;
}

bool Length(File file, int64_t& length) {
  int fd = FdOf(file);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return Failure(kDeviceIoError);
  length = st.st_size;
  return true;
}

bool Close(File file) {
  // A block gathered for the file that cannot be written fails the close, with its own error.
  const bool flushed = host::FlushGathered(file);
  const int16_t flushError = LastError();
  int fd = file < 1 || file > kHandles ? -1 : handles[file - 1];
  if (fd < 0) return Failure(kDeviceIoError);
  ForgetHandle(file - 1);
  if (!flushed) {
    close(fd);
    return Failure(flushError);
  }
  if (close(fd) != 0 && errno != EINTR) return ErrnoFailure(errno, Use::kReadWrite);
  return true;
}

void CloseAll() {
  host::FlushGathered(0);
  for (int slot = 0; slot < kHandles; ++slot) {
    if (handles[slot] >= 0) close(handles[slot]);
    ForgetHandle(slot);
  }
}

bool Delete(std::string_view path) {
  host::DosPath target;
  if (!host::Resolve(path, target)) return false;
  struct stat st {};
  if (lstat(target.host.c_str(), &st) != 0)
    return ErrnoFailure(errno, Use::kOpenExisting, target.host);
  if (S_ISDIR(st.st_mode)) return Failure(kPathAccessError);
  if (unlink(target.host.c_str()) != 0) return ErrnoFailure(errno, Use::kOpenExisting, target.host);
  host::NoteRemoved(target.host);
  return true;
}

bool Rename(std::string_view from, std::string_view to) {
  host::DosPath source, destination;
  if (!host::Resolve(from, source) || !host::Resolve(to, destination)) return false;
  struct stat st {};
  if (lstat(source.host.c_str(), &st) != 0)
    return ErrnoFailure(errno, Use::kOpenExisting, source.host);
  // DOS renames within one drive and never over an existing name.
  if (source.drive != destination.drive) return Failure(kPathAccessError);
  if (source.host == destination.host) return true;
  if (renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, destination.host.c_str(),
                RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return ErrnoFailure(errno, Use::kCreate);
    // A file system without RENAME_NOREPLACE: check, then rename.
    if (lstat(destination.host.c_str(), &st) == 0) return Failure(kPathAccessError);
    if (rename(source.host.c_str(), destination.host.c_str()) != 0)
      return ErrnoFailure(errno, Use::kCreate);
  }
  host::NoteRemoved(source.host);
  host::NoteCreated(destination.host);
  return true;
}

bool FileExists(std::string_view path) {
  int16_t saved = LastError();
  host::DosPath target;
  bool found = false;
  if (host::Resolve(path, target)) {
    struct stat st {};
    found = stat(target.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  SetError(saved);
  return found;
}

bool FileLength(std::string_view path, int32_t& length) {
  host::DosPath target;
  if (!host::Resolve(path, target)) return false;
  struct stat st {};
  if (stat(target.host.c_str(), &st) != 0)
    return ErrnoFailure(errno, Use::kOpenExisting, target.host);
  if (!S_ISREG(st.st_mode)) return Failure(kPathAccessError);
  if (st.st_size > INT32_MAX) return Failure(kDeviceIoError);
  length = static_cast<int32_t>(st.st_size);
  return true;
}

bool SetFileTime(File file, uint32_t dosDateTime) {
  int fd = FdOf(file);
  if (fd < 0) return Failure(kDeviceIoError);
  timespec times[2] = {{0, UTIME_OMIT}, {host::TimeOfDos(dosDateTime), 0}};
  if (times[1].tv_sec == static_cast<time_t>(-1)) return Failure(kDeviceIoError);
  if (futimens(fd, times) != 0) return ErrnoFailure(errno, Use::kReadWrite);
  return true;
}

}  // namespace platform

namespace platform::host {

int DescriptorOf(int16_t file) {
  return FdOf(file);
}

time_t TimeOfDos(uint32_t dosDateTime) {
  auto date = static_cast<uint16_t>(dosDateTime >> 16);
  auto time = static_cast<uint16_t>(dosDateTime & 0xFFFF);
  // DOS stamps are local time, in two-second steps.
  std::tm parts{};
  parts.tm_year = 80 + (date >> 9);
  parts.tm_mon = ((date >> 5) & 15) - 1;
  parts.tm_mday = date & 31;
  parts.tm_hour = time >> 11;
  parts.tm_min = (time >> 5) & 63;
  parts.tm_sec = (time & 31) * 2;
  // mktime looks at the time zone file anew on every call (TZ unset: a stat of /etc/localtime
  // for each extracted file); localtime_r reads the zone once. The stamp is read as UTC and
  // moved by the zone's offset at that moment, found again for the moment that gives (which
  // differs across a change to or from summer time).
  const time_t asUtc = timegm(&parts);
  if (asUtc == static_cast<time_t>(-1)) return asUtc;
  time_t guess = asUtc;
  for (int step = 0; step < 3; ++step) {
    std::tm local{};
    if (localtime_r(&guess, &local) == nullptr) return static_cast<time_t>(-1);
    const time_t next = asUtc - local.tm_gmtoff;
    if (next == guess) break;
    guess = next;
  }
  return guess;
}

unsigned CreationMode(std::string_view name) {
  std::string_view ext = ExtensionOf(name);
  bool program = EqualsIgnoreCase(ext, ".EXE") || EqualsIgnoreCase(ext, ".COM") ||
                 EqualsIgnoreCase(ext, ".BAT");
  return program ? 0777 : 0666;
}

int OpenReplacing(const std::string& host, unsigned mode) {
  // O_NOFOLLOW refuses a link at the name itself; the lstat gives a dangling link the same
  // answer instead of letting O_CREAT make its target.
  struct stat st {};
  if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  int fd = OpenChecked(host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  if (fd >= 0) NoteCreated(host);
  return fd;
}

}  // namespace platform::host
