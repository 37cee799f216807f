// DOS's error numbers and critical-error kinds mapped onto the installer's table.
#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

// Critical-error kinds (low byte of DI in the INT 24h handler).
int16_t CriticalCode(uint16_t kind) {
  switch (kind & 0xFF) {
    case 0x00:
      return kPermissionDenied;  // write-protected
    case 0x01:
      return kDeviceUnavailable;  // unknown unit
    case 0x02:
      return kDiskNotReady;
    case 0x07:
      return kDiskMediaError;  // unknown media type
    case 0x0A:
      return kDeviceFault;  // write fault
    default:
      return kDeviceIoError;
  }
}

}  // namespace

namespace dos_impl {

bool Failure(int16_t code) {
  SetError(code);
  return false;
}

bool DosFailure(const dos::Regs& r, Use use) {
  uint16_t critical = __crit_take();
  if (critical != 0) return Failure(CriticalCode(critical));
  switch (r.ax()) {
    case 2:  // file not found
      if (use == Use::kDirectory) return Failure(kPathNotFound);
      return Failure(use == Use::kCreate ? kPathNotFound : kFileNotFound);
    case 3:  // path not found
      return Failure(use == Use::kStart ? kFileNotFound : kPathNotFound);
    case 4:
      return Failure(kTooManyFiles);
    case 5:  // access denied
      return Failure(kPathAccessError);
    case 11:  // bad format
      return Failure(kBadFileMode);
    case 15:  // invalid drive
      return Failure(kDeviceUnavailable);
    case 32:  // sharing violation
    case 33:  // lock violation
      return Failure(kPermissionDenied);
    default:
      return Failure(use == Use::kDirectory ? kPathNotFound : kDeviceIoError);
  }
}

CPath::CPath(std::string_view path) : text{}, ok(path.size() < sizeof text - 1) {
  if (!ok) return;
  for (size_t i = 0; i < path.size(); ++i) text[i] = path[i];
  text[path.size()] = 0;
}

bool Dos(dos::Regs& r) {
  r.ds = r.es = dos::DataSegment();
  dos::Int21(r);
  return !r.carry();
}

}  // namespace dos_impl
}  // namespace platform
