/*
 * Turns the argument vector into a CommandLine. ParseCommandLine takes the command from the first
 * argument, then sorts the rest into switch groups, which ApplySwitches applies at once through a
 * rule table, and operands, which are collected. Only when all arguments are read are the operands
 * assigned by position: archive, optional base directory, names. Checks that depend on the command
 * come last.
 */
#include "tools/lzh/command_line.h"

#include <cstddef>

#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

// Ties a switch letter to the member of Switches it sets and to the largest digit it takes.
struct SwitchRule {
  char letter;
  uint8_t maximum;
  uint8_t Switches::*field;
};

// Letters are lower case because ApplySwitches lowers its input before the lookup. A maximum has
// to stay a single digit: the parser reads one digit, and the error message prints one.
constexpr SwitchRule kSwitchRules[] = {
    {'x', 1, &Switches::x}, {'p', 1, &Switches::p}, {'m', 2, &Switches::m}, {'c', 1, &Switches::c},
    {'a', 1, &Switches::a}, {'n', 2, &Switches::n}, {'h', 2, &Switches::h}, {'z', 2, &Switches::z},
    {'r', 2, &Switches::r}, {'s', 1, &Switches::s}, {'o', 7, &Switches::o}, {'d', 1, &Switches::d},
};

bool IsCommand(char c) {
  return std::string_view("lvextpaufmd").find(c) != std::string_view::npos;
}

const SwitchRule* FindRule(char letter) {
  for (const SwitchRule& rule : kSwitchRules) {
    if (rule.letter == letter) return &rule;
  }
  return nullptr;
}

// Applies one argument of switches ("/p1m1c1a1n2", "-x1", "/h2").
bool ApplySwitches(std::string_view text, Switches& switches, std::string& error) {
  // Index 0 is the prefix, which IsSwitchGroup has already checked.
  size_t i = 1;
  if (i == text.size()) {
    error = "switch letter missing after '" + std::string(text) + "'";
    return false;
  }
  while (i < text.size()) {
    const char letter = LowerAscii(text[i++]);
    const SwitchRule* rule = FindRule(letter);
    if (rule == nullptr) {
      // text[i - 1] is the letter as typed, before lowering.
      error = std::string("unknown switch '") + text[i - 1] + "' in " + std::string(text) +
              " (a path: put -- before it)";
      return false;
    }
    uint8_t& value = switches.*(rule->field);
    // One digit at most belongs to a letter. "/p1m2" sets p to 1 and m to 2; "/m12" does not get
    // here, since IsSwitchGroup finds '2' where a letter must stand.
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      const int given = text[i++] - '0';
      if (given > rule->maximum) {
        error = std::string("switch /") + letter + " takes 0 to " +
                static_cast<char>('0' + rule->maximum);
        return false;
      }
      value = static_cast<uint8_t>(given);
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      value = text[i++] == '+' ? 1 : 0;
    } else {
      // A bare letter flips the present value, so defaults and earlier switches count: h starts at
      // 1 and "/h" makes it 0, n starts at 0 and "/n" makes it 1, and "/m" after "/m2" gives 0.
      value = value == 0 ? 1 : 0;
    }
  }
  return true;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A prefix followed by letters, each with an optional digit, '+' or '-': "/p1m1c1a1n2", "-x",
// "/q1" (a group, though with an unknown letter). A prefix alone counts too, to be refused.
// "/tmp/x.lzh", "-NAME.TXT" or "/" followed by a digit are paths.
bool IsSwitchGroup(std::string_view arg) {
  if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) return false;
  size_t i = 1;
  while (i < arg.size()) {
    // "/tmp/x" fails here at the second '/'. "/tmp" alone passes as a group and is then refused
    // for its unknown letter 't', with the hint to put "--" before a path.
    if (!IsLetter(arg[i++])) return false;
    if (i < arg.size() && ((arg[i] >= '0' && arg[i] <= '9') || arg[i] == '+' || arg[i] == '-')) {
      ++i;
    }
  }
  return true;
}

// An argument after the archive ending in '\', '/' or ':' names the directory to extract into.
bool IsDirectoryName(std::string_view arg) {
  return arg.size() > 1 && (arg.back() == '\\' || arg.back() == '/' || arg.back() == ':');
}

}  // namespace

std::string WithArchiveExtension(std::string_view name) {
  // Only dots after the last separator or drive colon count: "my.dir/data" becomes
  // "my.dir/data.LZH", while "data." stays as it is.
  const size_t component = name.find_last_of("\\:/");
  const size_t start = component == std::string_view::npos ? 0 : component + 1;
  std::string out(name);
  if (name.find('.', start) == std::string_view::npos) out += ".LZH";
  return out;
}

bool ChangesArchive(char command) {
  return std::string_view("aufmd").find(command) != std::string_view::npos;
}

bool AddsFiles(char command) {
  return std::string_view("aufm").find(command) != std::string_view::npos;
}

// Expects a freshly made CommandLine: names are appended and switches change the values already
// there. On kError or kHelp, line may be partly filled.
ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                             std::string& error) {
  if (argc < 2) {
    error = "no command given";
    return ParseResult::kError;
  }
  int first = 1;
  const std::string_view head = argv[1];
  if (head == "--help" || head == "/?" || head == "-?") return ParseResult::kHelp;
  // A single character is taken as a command or refused, so an archive with a one-character name
  // needs a command before it.
  if (head.size() == 1) {
    const char command = LowerAscii(head[0]);
    if (!IsCommand(command)) {
      error = "unknown command '" + std::string(head) + "'";
      return ParseResult::kError;
    }
    line.command = command;
    first = 2;
  }
  // As in DOS LHA, anything else in first place means "list".
  std::vector<std::string_view> operands;
  // Arguments are handled in order, so a faulty switch before "/?" gives the error and not the
  // help.
  bool switchesEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (switchesEnded) {
      operands.push_back(arg);
    } else if (arg == "/?" || arg == "-?" || arg == "--help") {
      return ParseResult::kHelp;
    } else if (arg == "--") {
      switchesEnded = true;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option '" + std::string(arg) + "' (a path: put -- before it)";
      return ParseResult::kError;
    } else if (IsSwitchGroup(arg)) {
      if (!ApplySwitches(arg, line.switches, error)) return ParseResult::kError;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty()) {
    error = "no archive given";
    return ParseResult::kError;
  }
  line.archive = WithArchiveExtension(operands[0]);
  // The extension is the only change made to the name, so a different length proves it was added.
  line.archiveExtended = line.archive.size() != operands[0].size();
  size_t next = 1;
  const bool extracting = line.command == 'e' || line.command == 'x';
  // "x ARC out/ A.TXT" extracts into "out/" and leaves A.TXT as the only name. For other commands
  // "out/" would be a name itself.
  if (extracting && next < operands.size() && IsDirectoryName(operands[next])) {
    line.baseDirectory = operands[next++];
  }
  for (; next < operands.size(); ++next) line.names.emplace_back(operands[next]);
  // v is l with x set. This comes after the switches, so "/x0" has no effect on v.
  if (line.command == 'v') {
    line.command = 'l';
    line.switches.x = 1;
  }
  if (AddsFiles(line.command) && line.names.empty()) {
    error = "nothing to add";
    return ParseResult::kError;
  }
  if (line.command == 'd' && line.names.empty()) {
    error = "no entry named to delete";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

}  // namespace lzhtool
