// Drives and directories (INT 21h); DOS keeps a current directory per drive itself.
#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos::Regs;
using dos_impl::CPath;
using dos_impl::Dos;
using dos_impl::DosFailure;
using dos_impl::Failure;
using dos_impl::Use;

bool PathCall(uint32_t function, std::string_view path) {
  CPath p(path);
  if (!p.ok) return Failure(kPathNotFound);
  Regs r;
  r.eax = function;
  r.edx = reinterpret_cast<uint32_t>(p.text);
  if (Dos(r)) return true;
  DosFailure(r, Use::kDirectory);
  // Refused access stays 75; every other failure of a directory call is a missing path, unless
  // a critical error said more.
  int16_t code = LastError();
  bool critical = code != kPathAccessError && code != kPathNotFound;
  return Failure(critical || code == kPathAccessError ? code : int16_t{kPathNotFound});
}

}  // namespace

int CurrentDrive() {
  Regs r;
  r.eax = 0x1900;
  Dos(r);
  return r.al() + 1;
}

bool SelectDrive(char letter) {
  char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
  if (upper < 'A' || upper > 'Z') return Failure(kIllegalFunction);
  Regs r;
  r.eax = 0x0E00;
  r.edx = static_cast<uint32_t>(upper - 'A');
  Dos(r);
  // Function 0Eh reports nothing; the drive exists when it became the current one.
  return CurrentDrive() == upper - 'A' + 1 || Failure(kDeviceUnavailable);
}

bool CurrentDirectory(std::string& dir) {
  char buffer[68];
  Regs r;
  r.eax = 0x4700;
  r.edx = 0;
  r.esi = reinterpret_cast<uint32_t>(buffer);
  if (!Dos(r)) return DosFailure(r, Use::kDirectory);
  dir.assign(1, static_cast<char>('A' + CurrentDrive() - 1));
  dir += ":\\";
  dir += buffer;
  return true;
}

bool ChangeDirectory(std::string_view path) {
  return PathCall(0x3B00, path);
}
bool MakeDirectory(std::string_view path) {
  return PathCall(0x3900, path);
}

int32_t FreeBytes(int drive) {
  Regs r;
  r.eax = 0x3600;
  r.edx = static_cast<uint32_t>(drive);
  Dos(r);
  __crit_take();
  if (r.ax() == 0xFFFF) return 0;
  // Sectors per cluster x free clusters x bytes per sector, held at the largest signed 32-bit
  // figure as DOS reports large drives.
  uint32_t cluster = uint32_t{r.ax()} * r.cx();
  uint32_t clusters = r.bx();
  if (cluster != 0 && clusters > 0x7FFFFFFFu / cluster) return 0x7FFFFFFF;
  return static_cast<int32_t>(cluster * clusters);
}

}  // namespace platform
