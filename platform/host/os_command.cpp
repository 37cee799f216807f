// The command interpreter: COMSPEC when it is set, else a small COMMAND.COM of our own that
// splits the line itself, so that nothing of a command line ever reaches a host shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/host/os_stamp.h"
#include "platform/platform.h"

namespace platform::host {
namespace {

// COMMAND.COM's own limit: 127 bytes of command tail less "/C " and the terminating CR.
constexpr size_t kLongestLine = 124;
constexpr int kDeepestBatch = 8;
constexpr size_t kLargestBatch = 65536;

struct Redirect {
  bool set = false;
  bool append = false;
  std::string target;
};

struct CommandLine {
  std::vector<std::string> words;
  Redirect out, in;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A word ends at a blank or a redirection; double quotes group blanks into it and are dropped.
std::string ReadWord(std::string_view line, size_t& i) {
  std::string word;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (IsBlank(c) || c == '\r' || c == '\n' || c == '<' || c == '>')) break;
    word += c;
  }
  return word;
}

bool Parse(std::string_view line, CommandLine& command) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsBlank(c) || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '>' || c == '<') {
      Redirect& redirect = c == '>' ? command.out : command.in;
      ++i;
      redirect.append = c == '>' && i < line.size() && line[i] == '>';
      if (redirect.append) ++i;
      while (i < line.size() && IsBlank(line[i])) ++i;
      redirect.target = ReadWord(line, i);
      if (redirect.target.empty()) return false;  // COMMAND.COM: "Syntax error"
      redirect.set = true;
      continue;
    }
    command.words.push_back(ReadWord(line, i));
  }
  return true;
}

// Where the output of a command goes: the caller's, a file, a device.
struct Output {
  int fd = -1;
  bool owned = false;
  Printer printer;
};

bool OpenOutput(const Redirect& redirect, const CommandContext& context, Output& output) {
  output.fd = context.out;
  if (!redirect.set) return true;
  const std::string& target = redirect.target;
  if (IsDevice(target, "CON")) return true;
  if (IsDevice(target, "PRN") || IsDevice(target, "LPT1")) {
    if (!OpenPrinter(output.printer)) return Failure(kDeviceFault);
    output.fd = output.printer.fd;
    return true;
  }
  int fd;
  std::string host = "/dev/null";
  if (IsDevice(target, "NUL")) {
    fd = open(host.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    DosPath path;
    if (!Resolve(target, path)) return false;
    host = path.host;
    struct stat st {};
    if (!redirect.append) {
      fd = OpenReplacing(host, CreationMode(target));
    } else if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      fd = -1;
      errno = ELOOP;
    } else {
      fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                CreationMode(target));
      if (fd >= 0) NoteCreated(host);
    }
  }
  if (fd < 0) return ErrnoFailure(errno, Use::kCreate, host);
  output.fd = fd;
  output.owned = true;
  return true;
}

void CloseOutput(Output& output) {
  if (output.owned) close(output.fd);
  ClosePrinter(output.printer);
}

bool OpenInput(const Redirect& redirect, const CommandContext& context, int& fd) {
  fd = context.in;
  if (!redirect.set || IsDevice(redirect.target, "CON")) return true;
  std::string host = "/dev/null";
  if (!IsDevice(redirect.target, "NUL")) {
    DosPath path;
    if (!Resolve(redirect.target, path)) return false;
    host = path.host;
  }
  fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoFailure(errno, Use::kOpenExisting, host);
  return true;
}

bool IsRegularFile(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The program of a command as COMMAND.COM finds it in the current directory or at the path
// given: a name without an extension is tried as .COM, then .EXE, then .BAT; other extensions
// are no commands. missed gets the host paths of the names tried before the one found.
bool FindProgram(const std::string& name, DosPath& program, bool& batch,
                 std::vector<std::string>& missed) {
  std::string_view ext = ExtensionOf(name);
  static constexpr std::string_view kOrder[] = {".COM", ".EXE", ".BAT"};
  for (std::string_view tried : kOrder) {
    if (!ext.empty() && !EqualsIgnoreCase(ext, tried)) continue;
    std::string file = ext.empty() ? name + std::string(tried) : name;
    if (!Resolve(file, program)) return false;
    if (IsRegularFile(program.host)) {
      batch = tried == ".BAT";
      return true;
    }
    missed.push_back(program.host);
  }
  return Failure(kFileNotFound);  // "Bad command or file name"
}

// The host program that a command word with a drive and a full path named last time, with the
// stamps of everything its look-up depended on: each directory from the drive's root down to
// the program's own (the names matched there, and those missed), and the program file (what
// Examine read of it). The installer runs one archiver per file it installs, and each may
// change any directory: while none of these has changed, one look at each of them stands in
// for trying every candidate name, listing a directory for a name missing in any case, and
// reading the program's first bytes.
struct KnownProgram {
  std::string word;
  std::string root;
  std::string host;
  std::vector<std::pair<std::string, Stamp>> looked;
};
KnownProgram knownProgram;

// The drive's root for a word that names its program by drive and full path; empty otherwise.
std::string RootOfFullPath(const std::string& word) {
  if (!HasDriveAndRoot(word)) return {};
  const char letter = static_cast<char>(word[0] & ~0x20);
  if (letter < 'A' || letter > 'Z') return {};
  const Drive& drive = Drives().drives[letter - 'A'];
  return drive.mapped ? drive.root : std::string();
}

bool StillKnown(const std::string& word, std::string& host) {
  KnownProgram& known = knownProgram;
  if (known.looked.empty() || word != known.word || RootOfFullPath(word) != known.root)
    return false;
  for (const auto& [path, stamp] : known.looked) {
    Stamp now;
    if (!StampOf(path, now) || !SameStamp(now, stamp)) {
      known.looked.clear();
      return false;
    }
  }
  host = known.host;
  return true;
}

// Keeps a host program found for the word, when nothing the look-up depended on has changed
// since it began and every name it missed is missing altogether (not a directory, nor a link
// whose target may appear).
void Remember(const std::string& word, const DosPath& program,
              const std::vector<std::string>& missed, const timespec& since) {
  KnownProgram& known = knownProgram;
  known.looked.clear();
  known.root = RootOfFullPath(word);
  if (known.root.empty()) return;
  struct stat st {};
  for (const std::string& path : missed)
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) return;
  const Drive& drive = Drives().drives[program.drive];
  std::vector<std::pair<std::string, Stamp>> looked;
  for (size_t count = 0; count <= program.parts.size(); ++count) {
    std::string path = HostPathOf(drive, program.parts, count);
    Stamp stamp;
    if (!StampOf(path, stamp) || !Settled(stamp, since)) return;
    looked.emplace_back(std::move(path), stamp);
  }
  known.word = word;
  known.host = program.host;
  known.looked = std::move(looked);
}

// %0 to %9 are the batch file's name and arguments; %% is a percent sign.
std::string Substitute(std::string_view line, const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '%' && i + 1 < line.size()) {
      char next = line[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next >= '0' && next <= '9') {
        size_t n = static_cast<size_t>(next - '0');
        if (n < words.size()) out += words[n];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

bool RunBatch(const std::string& host, const std::vector<std::string>& words,
              const CommandContext& context) {
  if (context.depth >= kDeepestBatch) return Failure(kIllegalFunction);
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoFailure(errno, Use::kOpenExisting, host);
  std::string text(kLargestBatch, '\0');
  size_t size = 0;
  while (size < text.size()) {
    ssize_t n = read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(size);
  text = text.substr(0, text.find('\x1a'));  // DOS text ends at Ctrl-Z
  CommandContext inner = context;
  ++inner.depth;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Substitute(std::string_view(text).substr(start, end - start), words);
    start = end + 1;
    size_t first = line.find_first_not_of(" \t\r@");
    if (first == std::string::npos || line[first] == ':') continue;  // blank or a label
    if (!RunBuiltIn(std::string_view(line).substr(first), inner) && LastError() == kFileNotFound)
      Say(context, "Bad command or file name");
  }
  return true;
}

bool Execute(const std::vector<std::string>& words, const CommandContext& context) {
  const std::string& name = words[0];
  // "D:" selects the drive of an interpreter that ends with this very line.
  if (name.size() == 2 && name[1] == ':') return true;
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (EqualsIgnoreCase(name, "REM")) return true;
  if (EqualsIgnoreCase(name, "COPY")) {
    CopyCommand(args, context);
    return true;
  }
  if (EqualsIgnoreCase(name, "ECHO")) {
    bool mode =
        args.empty() ||
        (args.size() == 1 && (EqualsIgnoreCase(args[0], "ON") || EqualsIgnoreCase(args[0], "OFF")));
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    if (!mode) Say(context, text);
    return true;
  }
  std::vector<std::string> argv = words;
  if (!StillKnown(name, argv[0])) {
    const timespec since = StampClock();
    DosPath program;
    bool batch = false;
    std::vector<std::string> missed;
    if (!FindProgram(name, program, batch, missed)) return false;
    switch (Examine(program.host)) {
      case Program::kHost:
        break;
      case Program::kNotExecutable:
        if (batch) return RunBatch(program.host, words, context);
        return Failure(kBadFileMode);
      case Program::kMissing:
        return Failure(kFileNotFound);
      case Program::kUnreadable:
        return ErrnoFailure(errno, Use::kStart, program.host);
    }
    Remember(name, program, missed, since);
    argv[0] = program.host;
  }
  return SpawnAndWait(argv[0], argv, ChildIo{context.in, context.out, -1});
}

}  // namespace

bool RunBuiltIn(std::string_view line, const CommandContext& context) {
  if (line.size() > kLongestLine) return Failure(kIllegalFunction);
  CommandLine command;
  if (!Parse(line, command)) return Failure(kIllegalFunction);
  if (command.words.empty()) return true;
  Output output;
  if (!OpenOutput(command.out, context, output)) return false;
  int in = context.in;
  if (!OpenInput(command.in, context, in)) {
    CloseOutput(output);
    return false;
  }
  bool ok = Execute(command.words, CommandContext{in, output.fd, context.depth});
  int16_t code = LastError();
  if (in != context.in) close(in);
  CloseOutput(output);
  SetError(code);
  return ok;
}

}  // namespace platform::host

namespace platform {

bool RunCommand(std::string_view line) {
  SetChildExit(0);
  if (host::Hooks().runCommand) return host::Hooks().runCommand(line);
  if (line.size() > host::kLongestLine) return host::Failure(kIllegalFunction);
  std::string comspec = GetEnv("COMSPEC");
  if (comspec.empty()) return host::RunBuiltIn(line, host::CommandContext{});
  // COMSPEC names a host program by a host path, or a DOS one through the drive map.
  std::string program = comspec;
  if (comspec[0] != '/') {
    host::DosPath path;
    if (!host::Resolve(comspec, path)) return false;
    program = path.host;
  }
  switch (host::Examine(program)) {
    case host::Program::kHost:
      break;
    case host::Program::kMissing:
      return host::Failure(kFileNotFound);
    case host::Program::kNotExecutable:
      return host::Failure(kBadFileMode);
    case host::Program::kUnreadable:
      return host::ErrnoFailure(errno, host::Use::kStart, program);
  }
  return host::SpawnAndWait(program, {program, "/C", std::string(line)}, host::ChildIo{});
}

}  // namespace platform
