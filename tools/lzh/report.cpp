/*
 * Prints the archiver's messages and words the platform's last error. One pointer, terminalNames,
 * decides the form of names and line ends: null gives the DOS form, and once ShowNamesThrough has
 * set a filter, Shown, Say and FitLineEnds switch to the host's. It is read at each call, so the
 * filter must be set before the first message it should affect.
 */
#include "tools/lzh/report.h"

#include "platform/platform.h"
#include "tools/lzh/listing.h"
#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

NameFilter terminalNames = nullptr;

std::string Shown(std::string_view name) {
  if (terminalNames == nullptr) return Printable(name);
  std::string out = terminalNames(name, nullptr);
  // Runs after the filter and on its result, so the caller's path keeps its '\'.
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

void ShowNamesThrough(NameFilter filter) {
  terminalNames = filter;
}

NameFilter TerminalNames() {
  return terminalNames;
}

void FitLineEnds(std::string& text) {
  if (terminalNames == nullptr) return;
  size_t kept = 0;
  // Compacts in place, as kept never passes i. Only a CR directly before an LF goes: "a\r\nb\rc"
  // becomes "a\nb\rc".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
}

void Say(std::string_view a, std::string_view b, std::string_view c) {
  std::string line(a);
  line += Shown(b);
  line += c;
  line += terminalNames != nullptr ? std::string_view("\n") : kEol;
  platform::WriteOut(line);
}

void Complain(std::string_view subject, std::string_view problem) {
  std::string line("lzh: ");
  line += subject.empty() ? std::string("(no name)") : Shown(subject);
  line += ": ";
  line += problem;
  line += '\n';
  platform::WriteErr(line);
}

std::string LastErrorText() {
  struct Phrase {
    int16_t code;
    const char* text;
  };
  static constexpr Phrase kPhrases[] = {
      {platform::kIllegalFunction, "bad drive name"},
      {platform::kDeviceFault, "write fault"},
      {platform::kFileNotFound, "file not found"},
      {platform::kDeviceIoError, "input/output error"},
      {platform::kDiskFull, "disk full"},
      {platform::kTooManyFiles, "too many open files"},
      {platform::kDeviceUnavailable, "no such drive"},
      {platform::kPermissionDenied, "write-protected or in use"},
      {platform::kDiskNotReady, "disk not ready"},
      {platform::kDiskMediaError, "disk media error"},
      {platform::kPathAccessError, "access denied"},
      {platform::kPathNotFound, "path not found"},
  };
  const int16_t code = platform::LastError();
  // Stays when the table lacks the code; the number added below still tells which it was.
  std::string text = "error";
  for (const Phrase& phrase : kPhrases) {
    if (phrase.code == code) text = phrase.text;
  }
  text += " (";
  // Cast as it is, a negative code would become a huge number, so it is shown as 0.
  AppendNumber(text, static_cast<uint32_t>(code < 0 ? 0 : code), 1);
  text += ')';
  return text;
}

}  // namespace lzhtool
