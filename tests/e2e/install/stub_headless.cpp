// The installer linked to the headless platform, for whole runs driven by a key script.
//
//   ZP_KEYS     the keys: characters as they stand; <Enter> <Esc> <Tab> <Up> <Down> <Left>
//               <Right> <Home> <End> <PgUp> <PgDn> <F10>; <Wait:N> makes the next key arrive N
//               ticks after the one before (each key otherwise arrives 1 tick after the
//               previous one, so that screens that flush the keyboard first still see it)
//   ZP_SCREEN   file that receives the screens: every snapshot, then the final screen, each
//               introduced by a line "== <tick>" (or "== final") and given as its text, then
//               its attributes
//   ZP_FREE     free-byte overrides, "D=1000;E=0"
//   ZP_EQUIPMENT  the BIOS equipment word (decimal)
//   DOS_DRIVES  the drive map, as on the host
// The exit status is the installer's (86 when the script ran out of keys).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "installer/steps.h"
#include "platform/headless/headless.h"

namespace {

uint16_t NamedKey(std::string_view name) {
  struct Named {
    const char* name;
    uint16_t key;
  };
  static const Named kNames[] = {{"Enter", headless::kEnter},
                                 {"Esc", headless::kEsc},
                                 {"Tab", headless::kTab},
                                 {"Up", headless::kUp},
                                 {"Down", headless::kDown},
                                 {"Left", headless::kLeft},
                                 {"Right", headless::kRight},
                                 {"Home", headless::kHome},
                                 {"End", headless::kEnd},
                                 {"PgUp", headless::kPgUp},
                                 {"PgDn", headless::kPgDn},
                                 {"F10", headless::kF10},
                                 {"Backspace", headless::kBackspace}};
  for (const Named& n : kNames)
    if (name == n.name) return n.key;
  std::fprintf(stderr, "stub_headless: unknown key <%.*s>\n", static_cast<int>(name.size()),
               name.data());
  std::exit(2);
}

void PushScript(std::string_view script) {
  uint32_t delay = 1;
  for (size_t i = 0; i < script.size(); ++i) {
    uint16_t key = headless::Ascii(script[i]);
    if (script[i] == '<') {
      const size_t end = script.find('>', i);
      const std::string_view name = script.substr(i + 1, end - i - 1);
      i = end;
      if (name.substr(0, 5) == "Wait:") {
        delay = static_cast<uint32_t>(std::atoi(std::string(name.substr(5)).c_str()));
        continue;
      }
      key = NamedKey(name);
    }
    headless::PushKey(key, delay);
    delay = 1;
  }
}

void SetFree(std::string_view list) {
  while (!list.empty()) {
    const size_t end = std::min(list.find(';'), list.size());
    const std::string item(list.substr(0, end));
    if (item.size() > 2 && item[1] == '=')
      headless::SetFreeBytes(item[0], std::atoi(item.c_str() + 2));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main() {
  headless::Reset();
  if (*Env("DOS_DRIVES") != 0) headless::SetDrives(Env("DOS_DRIVES"));
  if (*Env("ZP_EQUIPMENT") != 0)
    headless::SetEquipmentWord(static_cast<uint16_t>(std::atoi(Env("ZP_EQUIPMENT"))));
  SetFree(Env("ZP_FREE"));
  PushScript(Env("ZP_KEYS"));
  const headless::RunResult run = headless::RunIsolated([] { RunInstaller(); }, 600);
  if (*Env("ZP_SCREEN") != 0) {
    std::ofstream out(Env("ZP_SCREEN"), std::ios::binary);
    for (const headless::Snapshot& s : run.snapshots)
      out << "== " << s.tick << "\n" << s.text << "\n" << s.attrs << "\n";
    out << "== final\n" << run.text << "\n" << run.attrs << "\n";
  }
  std::fputs(run.errorOutput.c_str(), stderr);
  return run.status < 0 ? 124 : run.status;
}
