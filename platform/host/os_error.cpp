// How host errors map onto the error codes of platform.h.
#include <sys/stat.h>

#include <cerrno>

#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform::host {
namespace {

// DOS tells "file not found" from "path not found": the file is missing only when the
// directory that should hold it is there.
bool DirectoryOfExists(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int16_t CodeForErrno(int err, Use use, const std::string& host) {
  switch (err) {
    case EROFS:
      return kPermissionDenied;  // the write-protected disk of DOS
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;  // in use elsewhere: DOS calls it a sharing violation
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:
      return kDiskMediaError;
    case ENOEXEC:
      return kBadFileMode;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a symbolic link where none may be followed
    case EEXIST:
    case ENXIO:
    case EBADF:  // a handle opened without the access the transfer needs
      return kPathAccessError;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case ENOENT:
      if (use == Use::kCreate || use == Use::kDirectory) return kPathNotFound;
      return DirectoryOfExists(host) ? kFileNotFound : kPathNotFound;
    default:
      return use == Use::kDirectory ? kPathNotFound : kDeviceIoError;
  }
}

bool Failure(int16_t code) {
  SetError(code);
  return false;
}

bool ErrnoFailure(int err, Use use, const std::string& host) {
  return Failure(CodeForErrno(err, use, host));
}

}  // namespace platform::host
