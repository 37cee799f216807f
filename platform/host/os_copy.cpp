// COPY, the one internal command that callers rely on ("COPY file PRN > NUL" prints a file),
// and the printer device behind PRN.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform::host {
namespace {

std::string FindOnPath(std::string_view program) {
  std::string path = GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/" + std::string(program);
    start = end + 1;
    if (candidate[0] == '/' && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

enum class Sink { kFile, kDevice, kPrinter };

std::string PrnFileUnwritable() {
  return "The file that DOS_PRN names cannot be written:\n" + GetEnv("DOS_PRN");
}

// DOS's critical-error handler: the fault and its reason stay on the screen until a key, even
// when the copy's own output goes to NUL.
void PrinterFault(const CommandContext& context, const std::string& reason) {
  const std::string why =
      "Write fault error writing device PRN\n" + reason + "\nPress any key to continue";
  if (Hooks().deviceError) {
    Hooks().deviceError(why);
  } else {
    Say(context, why.substr(0, why.find('\n')));
  }
}

// Copies in to out; false with errno set when a transfer fails.
bool Transfer(int in, int out) {
  static char buffer[32768];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
  }
}

// Where COPY writes, or false with its message already given.
bool OpenDestination(const std::string& name, const struct stat& from, std::string destination,
                     const CommandContext& context, int& fd, Sink& sink, Printer& printer,
                     std::string& host) {
  sink = Sink::kDevice;
  if (IsDevice(destination, "NUL")) {
    fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd >= 0;
  }
  if (IsDevice(destination, "CON")) {
    fd = dup(context.out);
    return fd >= 0;
  }
  if (IsDevice(destination, "PRN") || IsDevice(destination, "LPT1")) {
    sink = Sink::kPrinter;
    if (OpenPrinter(printer)) {
      fd = printer.fd;
      return true;
    }
    PrinterFault(context, GetEnv("DOS_PRN").empty()
                              ? "There is no printer: DOS_PRN is not set and no lp command is on "
                                "the PATH."
                              : PrnFileUnwritable());
    return false;
  }
  sink = Sink::kFile;
  // No destination, or a directory, receives the file under its own name.
  DosPath path;
  if (destination.empty()) destination = name;
  if (!Resolve(destination, path)) {
    const bool noDrive = LastError() == kDeviceUnavailable || LastError() == kIllegalFunction;
    Say(context, noDrive ? "Invalid drive" : "Invalid path");
    return false;
  }
  struct stat to {};
  if (stat(path.host.c_str(), &to) == 0 && S_ISDIR(to.st_mode) &&
      !Resolve(destination + "\\" + name, path)) {
    Say(context, "Invalid path");
    return false;
  }
  if (stat(path.host.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    // Opening it for writing would empty the very file that is to be read.
    Say(context, "File cannot be copied onto itself");
    return false;
  }
  host = path.host;
  fd = OpenReplacing(host, from.st_mode & 0777);
  if (fd < 0) Say(context, errno == ENOSPC ? "Insufficient disk space" : "File creation error");
  return fd >= 0;
}

}  // namespace

void Say(const CommandContext& context, std::string_view text) {
  WriteAll(context.out, std::string(text) + "\r\n");
}

bool OpenPrinter(Printer& printer) {
  std::string file = GetEnv("DOS_PRN");
  if (!file.empty()) {
    printer.fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return printer.fd >= 0;
  }
  std::string lp = FindOnPath("lp");
  if (lp.empty()) return false;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // The spooler's own chatter ("request id is ...") would land on the installer's screen.
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  bool started = Spawn(lp, {lp}, ChildIo{pipeFds[0], quiet, quiet}, printer.spooler);
  close(pipeFds[0]);
  if (quiet >= 0) close(quiet);
  if (!started) {
    close(pipeFds[1]);
    printer.spooler = -1;
    return false;
  }
  printer.fd = pipeFds[1];
  return true;
}

int16_t ClosePrinter(Printer& printer) {
  if (printer.fd >= 0) close(printer.fd);
  printer.fd = -1;
  int16_t status = 0;
  if (printer.spooler > 0) status = WaitFor(printer.spooler);
  printer.spooler = -1;
  return status;
}

void CopyCommand(const std::vector<std::string>& args, const CommandContext& context) {
  std::vector<std::string> names;
  for (const std::string& a : args)
    if (!a.empty() && a[0] != '/') names.push_back(a);  // /A /B /V /Y change nothing here
  if (names.empty()) return Say(context, "Required parameter missing");
  if (names.size() > 2) return Say(context, "Too many parameters");
  const std::string& source = names[0];
  std::string destination = names.size() > 1 ? names[1] : std::string();

  DosPath from;
  struct stat st {};
  int in = -1;
  if (Resolve(source, from) && stat(from.host.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    in = open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Say(context, "File not found - " + source);
    return Say(context, "        0 file(s) copied");
  }
  int out = -1;
  Sink sink;
  Printer printer;
  std::string host;
  if (!OpenDestination(from.parts.back(), st, destination, context, out, sink, printer, host)) {
    close(in);
    ClosePrinter(printer);
    return Say(context, "        0 file(s) copied");
  }
  // A spooler that dies mid-copy must not take the installer with it.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  bool copied = Transfer(in, out);
  int err = errno;
  sigaction(SIGPIPE, &previous, nullptr);
  if (copied && sink == Sink::kFile) {
    timespec times[2] = {st.st_atim, st.st_mtim};  // COPY keeps the file's date and time
    futimens(out, times);
  }
  close(in);
  if (sink == Sink::kPrinter) {
    // The spooler may take every byte and still fail, or die and leave the copy cut short.
    const bool spooled = printer.spooler > 0;
    const int16_t status = ClosePrinter(printer);
    if (!copied || status != 0) {
      std::string reason;
      if (!spooled) {
        reason = PrnFileUnwritable();
      } else if (status == 0) {
        reason = "The lp command stopped reading the file.";
      } else if (status == kBrokenOff) {
        reason = "The lp command was stopped by a signal.";
      } else {
        reason = "The lp command failed with exit status " + std::to_string(status) + ".";
      }
      PrinterFault(context, reason);
      return Say(context, "        0 file(s) copied");
    }
    return Say(context, "        1 file(s) copied");
  }
  close(out);
  if (copied) return Say(context, "        1 file(s) copied");
  if (sink == Sink::kFile) unlink(host.c_str());  // no half-copied file is left behind
  Say(context, err == ENOSPC ? "Insufficient disk space" : "Write fault");
  Say(context, "        0 file(s) copied");
}

}  // namespace platform::host
