// Files on DOS handles (INT 21h). Handles are DOS's own; a small table remembers the open ones
// for CloseAll.
#include <array>

#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos::Regs;
using dos_impl::CPath;
using dos_impl::Dos;
using dos_impl::DosFailure;
using dos_impl::Failure;
using dos_impl::Use;

std::array<File, 20> open{};  // 0 = free slot; DOS gives a program 20 handles by default

// When all 20 slots are taken the handle goes unrecorded: it stays usable, but CloseAll will not
// reach it.
void Remember(File f) {
  for (File& slot : open)
    if (slot == 0) {
      slot = f;
      return;
    }
}
void Forget(File f) {
  for (File& slot : open)
    if (slot == f) slot = 0;
}

// DosFailure records the error and returns false, so the result is true only when DOS cleared the
// carry flag.
bool Call(Regs& r, Use use) {
  return Dos(r) || DosFailure(r, use);
}

// Leaves file untouched on failure, so Open can try one function after another on the same
// variable.
bool OpenHandle(const char* path, uint32_t function, Use use, File& file) {
  Regs r;
  r.eax = function;
  r.edx = reinterpret_cast<uint32_t>(path);
  if (!Call(r, use)) return false;
  file = static_cast<File>(r.ax());
  return true;
}

}  // namespace

bool Open(std::string_view path, Access access, File& file) {
  CPath p(path);
  if (!p.ok) return Failure(kPathNotFound);
  bool ok = false;
  if (access == Access::kRead) {
    ok = OpenHandle(p.text, 0x3D00, Use::kOpenRead, file);
  } else if (access == Access::kReplace) {
    ok = OpenHandle(p.text, 0x3C00, Use::kCreate, file);  // CX = 0: normal attributes
  } else {
    // Read/write; created when missing (never truncated); read-only where writing is refused.
    ok = OpenHandle(p.text, 0x3D02, Use::kOpenRead, file);
    // Each retry is chosen by the error the attempt before it left. A missing file gives
    // kFileNotFound and is created; if that create is refused with kPathAccessError, the next test
    // sees the new code and tries a read-only open. Should that fail too, kPathAccessError is put
    // back over whatever the last attempt recorded.
    if (!ok && LastError() == kFileNotFound) ok = OpenHandle(p.text, 0x3C00, Use::kCreate, file);
    if (!ok && LastError() == kPathAccessError)
      ok = OpenHandle(p.text, 0x3D00, Use::kOpenRead, file) || Failure(kPathAccessError);
  }
  if (ok) Remember(file);
  return ok;
}

// Reaching the end of the file is no error: the call succeeds with got below count, or 0 when
// nothing was left.
bool Read(File file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  Regs r;
  r.eax = 0x3F00;
  r.ebx = static_cast<uint16_t>(file);
  r.ecx = count;
  r.edx = reinterpret_cast<uint32_t>(buffer);
  if (!Call(r, Use::kReadWrite)) return false;
  got = r.ax();
  return true;
}

bool Write(File file, const void* buffer, uint16_t count) {
  if (count == 0) return true;  // CX = 0 would truncate the file at the position
  Regs r;
  r.eax = 0x4000;
  r.ebx = static_cast<uint16_t>(file);
  r.ecx = count;
  r.edx = reinterpret_cast<uint32_t>(buffer);
  if (!Dos(r)) {
    DosFailure(r, Use::kReadWrite);
    int16_t code = LastError();
    bool kept = code == kDeviceIoError || code == kDeviceFault || code == kPermissionDenied ||
                code == kDiskNotReady || code == kDiskMediaError || code == kDeviceUnavailable;
    return Failure(kept ? code : static_cast<int16_t>(kPathAccessError));
  }
  // DOS reports a full disk with the carry flag clear and a short count in AX, so the count has to
  // be compared as well.
  return r.ax() == count || Failure(kDiskFull);
}

namespace {
bool Move(File file, uint8_t how, int32_t offset, int32_t& at) {
  Regs r;
  // how is the origin: 0 the start, 1 the current position, 2 the end. The offset travels in
  // CX:DX, so 12345h goes as CX = 1, DX = 2345h, and the new position returns in DX:AX.
  r.eax = 0x4200u | how;
  r.ebx = static_cast<uint16_t>(file);
  r.ecx = static_cast<uint32_t>(offset) >> 16;
  r.edx = static_cast<uint32_t>(offset) & 0xFFFF;
  // DosFailure always returns false, so the second call runs too and every failed move ends as
  // kDeviceIoError.
  if (!Dos(r)) return DosFailure(r, Use::kReadWrite) || Failure(kDeviceIoError);
  at = static_cast<int32_t>(uint32_t{r.dx()} << 16 | r.ax());
  return true;
}
}  // namespace

bool Seek(File file, int32_t offset) {
  int32_t at;
  if (offset < 0) return Failure(kDeviceIoError);
  return Move(file, 0, offset, at);
}

bool Tell(File file, int32_t& offset) {
  return Move(file, 1, 0, offset);
}

bool Length(File file, int32_t& length) {
  int32_t here, back;
  // Notes the position, moves to the end to learn the length, then moves back, so a caller halfway
  // through a file can go on reading.
  return Move(file, 1, 0, here) && Move(file, 2, 0, length) && Move(file, 0, here, back);
}

bool Close(File file) {
  Regs r;
  r.eax = 0x3E00;
  r.ebx = static_cast<uint16_t>(file);
  // The slot is freed before DOS is asked, so a failed close is not tried again by CloseAll.
  Forget(file);
  return Call(r, Use::kReadWrite);  // success by the carry flag alone: AX is undefined then
}

void CloseAll() {
  for (File& slot : open)
    if (slot != 0) Close(slot);
}

bool Delete(std::string_view path) {
  CPath p(path);
  if (!p.ok) return Failure(kPathNotFound);
  Regs r;
  r.eax = 0x4100;
  r.edx = reinterpret_cast<uint32_t>(p.text);
  return Call(r, Use::kOpenRead);
}

bool Rename(std::string_view from, std::string_view to) {
  CPath a(from), b(to);
  if (!a.ok || !b.ok) return Failure(kPathNotFound);
  Regs r;
  r.eax = 0x5600;
  r.edx = reinterpret_cast<uint32_t>(a.text);
  r.edi = reinterpret_cast<uint32_t>(b.text);
  return Call(r, Use::kOpenRead);
}

bool FileExists(std::string_view path) {
  CPath p(path);
  if (!p.ok) return false;
  Regs r;
  r.eax = 0x4300;
  r.edx = reinterpret_cast<uint32_t>(p.text);
  bool found = Dos(r) && (r.cx() & 0x18) == 0;  // neither a directory nor a volume label
  // This query bypasses DosFailure, which looks at the critical error before AX, so the error is
  // taken here lest a later failure be blamed on it.
  __crit_take();
  return found;
}

bool FileLength(std::string_view path, int32_t& length) {
  File file = 0;
  if (!Open(path, Access::kRead, file)) return false;
  const bool measured = Length(file, length);
  // Close stands first so that the handle is released even when measuring failed.
  return Close(file) && measured;
}

// Ctrl-C on DOS ends the program through its own handler, which knows no files of ours.
bool RemoveOnBreak(std::string_view) {
  return true;
}
void KeepOnBreak(std::string_view) {}

bool SetFileTime(File file, uint32_t dosDateTime) {
  Regs r;
  r.eax = 0x5701;
  r.ebx = static_cast<uint16_t>(file);
  r.ecx = dosDateTime & 0xFFFF;
  r.edx = dosDateTime >> 16;
  return Call(r, Use::kReadWrite);
}

}  // namespace platform
