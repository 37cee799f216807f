// Session, standard handles and the environment.
#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

// Lone line feeds become CR LF, as DOS text wants them; the text goes out in pieces so that no
// copy is needed.
void WriteText(uint16_t handle, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
    dos::WriteHandle(handle, text.data() + start, static_cast<uint16_t>(i - start));
    dos::WriteHandle(handle, "\r\n", 2);
    start = i + 1;
  }
  dos::WriteHandle(handle, text.data() + start, static_cast<uint16_t>(text.size() - start));
}

bool consoleOpen;

}  // namespace

bool OpenConsole() {
  // Failed calls on a critical error come back to us instead of DOS's "Abort, Retry, Fail?".
  dos::Regs r;
  r.eax = 0x2524;
  r.edx = reinterpret_cast<uint32_t>(&__crit_handler);
  r.ds = dos::CodeSegment();
  r.es = dos::DataSegment();
  dos::Int21(r);
  consoleOpen = true;
  dos_impl::OpenHooks();
  dos_impl::RestoreScreen();  // the shadow starts as the screen we were given
  return true;
}

void CloseConsole() {
  if (!consoleOpen) return;
  consoleOpen = false;
  Present();
  dos_impl::DumpScreen(true);
}

void Exit(int status) {
  CloseAll();
  CloseConsole();
  dos_impl::CloseHooks();
  dos::Terminate(static_cast<uint8_t>(status));
}

void Fail(std::string_view what) {
  int16_t code = LastError();
  CloseAll();
  CloseConsole();
  dos_impl::CloseHooks();
  std::string report(what);
  if (code != kNoError) {
    char digits[8];
    int n = 0;
    for (int v = code; v > 0 && n < 7; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    report += " (error ";
    while (n > 0) report += digits[--n];
    report += ')';
  }
  report += '\n';
  WriteErr(report);
  dos::Terminate(1);
}

void WriteOut(std::string_view text) {
  WriteText(1, text);
}
void WriteErr(std::string_view text) {
  WriteText(2, text);
}
void WriteOutBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const uint16_t piece = static_cast<uint16_t>(bytes.size() > 0x8000 ? 0x8000 : bytes.size());
    dos::WriteHandle(1, bytes.data(), piece);
    bytes.remove_prefix(piece);
  }
}

namespace dos_impl {

bool FindEnv(std::string_view name, char* out, uint16_t size) {
  uint16_t env = dos::PeekW(__psp_segment, 0x2C);
  if (env == 0) return false;
  uint16_t at = 0;
  while (dos::PeekB(env, at) != 0) {
    uint16_t i = 0;
    bool match = true;
    for (; i < name.size(); ++i) {
      char c = static_cast<char>(dos::PeekB(env, static_cast<uint16_t>(at + i)));
      char want = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
      char have = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      if (have != want || c == 0) {
        match = false;
        break;
      }
    }
    at = static_cast<uint16_t>(at + i);
    if (match && dos::PeekB(env, at) == '=') {
      ++at;
      uint16_t n = 0;
      for (uint8_t c; (c = dos::PeekB(env, at)) != 0 && n + 1 < size; ++at)
        out[n++] = static_cast<char>(c);
      out[n] = 0;
      return true;
    }
    while (dos::PeekB(env, at) != 0) ++at;
    ++at;
    if (at > 0x7FFF) break;  // no terminating empty string: not a sound environment
  }
  return false;
}

}  // namespace dos_impl

std::string GetEnv(std::string_view name) {
  char value[130];
  return dos_impl::FindEnv(name, value, sizeof value) ? std::string(value) : std::string();
}

}  // namespace platform
