#include "tools/lzh/command_line.h"

#include <cstddef>

#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

struct SwitchRule {
  char letter;
  uint8_t maximum;
  uint8_t Switches::*field;
};

constexpr SwitchRule kSwitchRules[] = {
    {'x', 1, &Switches::x}, {'p', 1, &Switches::p}, {'m', 2, &Switches::m}, {'c', 1, &Switches::c},
    {'a', 1, &Switches::a}, {'n', 2, &Switches::n}, {'h', 2, &Switches::h}, {'z', 2, &Switches::z},
    {'r', 2, &Switches::r}, {'s', 1, &Switches::s}, {'o', 7, &Switches::o}, {'d', 1, &Switches::d},
};

bool IsCommand(char c) {
  return std::string_view("lvexta").find(c) != std::string_view::npos;
}

const SwitchRule* FindRule(char letter) {
  for (const SwitchRule& rule : kSwitchRules) {
    if (rule.letter == letter) return &rule;
  }
  return nullptr;
}

// Applies one argument of switches ("/p1m1c1a1n2", "-x1", "/h2").
bool ApplySwitches(std::string_view text, Switches& switches, std::string& error) {
  size_t i = 1;
  if (i == text.size()) {
    error = "switch letter missing after '" + std::string(text) + "'";
    return false;
  }
  while (i < text.size()) {
    const char letter = LowerAscii(text[i++]);
    const SwitchRule* rule = FindRule(letter);
    if (rule == nullptr) {
      error = std::string("unknown switch '") + text[i - 1] + "' in " + std::string(text);
      return false;
    }
    uint8_t& value = switches.*(rule->field);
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
      value = value == 0 ? 1 : 0;
    }
  }
  return true;
}

bool IsSwitch(std::string_view arg) {
  return !arg.empty() && (arg[0] == '/' || arg[0] == '-');
}

// An argument after the archive ending in '\' or ':' names the directory to extract into.
bool IsDirectoryName(std::string_view arg) {
  return !arg.empty() && (arg.back() == '\\' || arg.back() == ':');
}

}  // namespace

std::string WithArchiveExtension(std::string_view name) {
  const size_t component = name.find_last_of("\\:/");
  const size_t start = component == std::string_view::npos ? 0 : component + 1;
  std::string out(name);
  if (name.find('.', start) == std::string_view::npos) out += ".LZH";
  return out;
}

ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                             std::string& error) {
  if (argc < 2) {
    error = "no command given";
    return ParseResult::kError;
  }
  int first = 1;
  const std::string_view head = argv[1];
  if (head == "--help" || head == "/?" || head == "-?") return ParseResult::kHelp;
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
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "/?" || arg == "-?" || arg == "--help") return ParseResult::kHelp;
    if (IsSwitch(arg)) {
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
  size_t next = 1;
  const bool extracting = line.command == 'e' || line.command == 'x';
  if (extracting && next < operands.size() && IsDirectoryName(operands[next])) {
    line.baseDirectory = operands[next++];
  }
  for (; next < operands.size(); ++next) line.names.emplace_back(operands[next]);
  if (line.command == 'v') {
    line.command = 'l';
    line.switches.x = 1;
  }
  if (line.command == 'a' && line.names.empty()) {
    error = "nothing to add";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

}  // namespace lzhtool
