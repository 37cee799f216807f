// The command interpreter (COMSPEC /C) and the start of a program in place of the installer,
// both through EXEC (INT 21h, 4B00h).
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos_impl::Failure;

struct [[gnu::packed]] ExecBlock {
  uint16_t environment;  // 0: a copy of ours
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};

// Runs program with the command tail; false (error set) when EXEC refuses. exitCode gets the
// child's return code (INT 21h, 4Dh), or kBrokenOff when Ctrl-C or a critical error ended it.
bool Exec(const char* program, std::string_view tail, int16_t& exitCode) {
  char commandTail[128];
  if (tail.size() > 126) return Failure(kIllegalFunction);
  commandTail[0] = static_cast<char>(tail.size());
  std::memcpy(commandTail + 1, tail.data(), tail.size());
  commandTail[tail.size() + 1] = '\r';
  uint16_t ds = dos::DataSegment();
  ExecBlock block{0,
                  static_cast<uint16_t>(reinterpret_cast<uint32_t>(commandTail)),
                  ds,
                  0x5C,
                  __psp_segment,
                  0x6C,
                  __psp_segment};
  uint32_t result = __exec(program, &block);
  if ((result & 1) != 0) {
    dos::Regs r;
    r.eax = result >> 1;
    return dos_impl::DosFailure(r, dos_impl::Use::kStart);
  }
  dos::Regs r;
  r.eax = 0x4D00;
  dos_impl::Dos(r);
  exitCode = r.eax & 0xFF00 ? kBrokenOff : r.al();
  return true;
}

bool HasExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

bool EndsWith(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = name[name.size() - tail.size() + i];
    if ((c >= 'a' && c <= 'z' ? c - 32 : c) != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool RunCommand(std::string_view line) {
  if (line.size() > 124) return Failure(kIllegalFunction);
  char comspec[130];
  if (!dos_impl::FindEnv("COMSPEC", comspec, sizeof comspec))
    std::memcpy(comspec, "\\COMMAND.COM", 13);
  std::string tail(" /C ");
  tail += line;
  int16_t code = 0;
  bool ok = Exec(comspec, tail, code);
  SetChildExit(code);
  Present();  // the child may have written to the screen; ours is the picture that counts
  return ok;
}

bool StartProgram(std::string_view name) {
  std::string file(name);
  if (!HasExtension(file) && !(!file.empty() && file.back() == '.')) file += ".EXE";
  // DOS would run any file as a .COM image; only the executable-header format, or a name
  // that says .COM or .EXE, counts as a program.
  File f;
  if (!Open(file, Access::kRead, f)) return false;
  char magic[2] = {};
  uint16_t got = 0;
  Read(f, magic, 2, got);
  Close(f);
  bool header =
      got == 2 && ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M'));
  if (!header && !EndsWith(file, ".COM") && !EndsWith(file, ".EXE") && file.back() != '.')
    return Failure(kBadFileMode);
  // Give back everything we hold, run the program, and end with its code: the installer never
  // shows itself again.
  CloseAll();
  dos_impl::FreeAllBlocks();
  dos_impl::DumpScreen(true);
  int16_t code = 0;
  if (!Exec(file.c_str(), "", code)) return false;
  dos::Terminate(static_cast<uint8_t>(code));
}

}  // namespace platform
