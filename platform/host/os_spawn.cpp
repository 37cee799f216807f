// Child processes: what counts as a program, the environment children get, spawn and wait.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/os_break.h"
#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "platform/platform.h"

extern char** environ;

namespace platform::host {

Program Examine(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Program::kMissing;
    return Program::kUnreadable;
  }
  if (S_ISDIR(st.st_mode)) return Program::kMissing;
  if (!S_ISREG(st.st_mode)) return Program::kNotExecutable;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Program::kUnreadable;
  char head[4] = {};
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  bool elf = n == 4 && std::memcmp(head,
                                   "\x7f"
                                   "ELF",
                                   4) == 0;
  bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  if (!elf && !script) return Program::kNotExecutable;
  // DOS has no execute permission: a program unpacked from an archive runs as it is. Execute
  // is granted where read is.
  if ((st.st_mode & 0111) == 0) {
    mode_t mode = st.st_mode & 07777;
    if (chmod(host.c_str(), mode | ((mode & 0444) >> 2)) != 0) return Program::kUnreadable;
  }
  return Program::kHost;
}

void ChildEnvironment(std::string& drives, std::vector<char*>& envp) {
  // Our own entries are passed as they stand, not copied: only the map is made anew.
  envp.clear();
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, "DOS_DRIVES=", 11) != 0) envp.push_back(*entry);
  drives = "DOS_DRIVES=" + DriveMapText();
  envp.push_back(drives.data());
  envp.push_back(nullptr);
}

namespace {

// Runs in the vforked child, on the parent's memory: only async-signal-safe calls, and no return.
[[noreturn]] void StartChild(ChildIo io, const char* program, char* const* argv, char* const* envp,
                             volatile int& execError) {
  if ((io.in >= 0 && io.in != 0 && dup2(io.in, 0) < 0) ||
      (io.out >= 0 && io.out != 1 && dup2(io.out, 1) < 0) ||
      (io.err >= 0 && io.err != 2 && dup2(io.err, 2) < 0)) {
    execError = errno;
    _exit(127);
  }
  // The child starts as a fresh program would: nothing blocked, and the signals the console
  // catches or ignores back at their defaults.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGTTIN, SIGWINCH})
    signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(program, argv, envp);
  execError = errno;
  _exit(127);
}

}  // namespace

bool Spawn(const std::string& program, const std::vector<std::string>& args, ChildIo io, pid_t& pid,
           volatile sig_atomic_t* running) {
  FollowCurrentDirectory();
  std::string drives;
  std::vector<char*> argv, envp;
  ChildEnvironment(drives, envp);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // vfork and execve rather than posix_spawn: glibc's posix_spawn visits every signal in the
  // child (over a hundred sigaction calls), though execve resets caught signals by itself and
  // only the few this program catches or ignores need setting back. Every signal stays blocked
  // in the parent meanwhile, so that no handler of ours runs in the child while it shares our
  // memory, and until the child is recorded as the one a break stops: a break in between would
  // remove the run's files while the child goes on making them.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  volatile int execError = 0;
  pid = vfork();
  if (pid == 0) StartChild(io, program.c_str(), argv.data(), envp.data(), execError);
  const int err = pid < 0 ? errno : execError;
  if (running && pid > 0 && err == 0) *running = pid;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (pid > 0 && err != 0) WaitFor(pid);
  if (err != 0) return ErrnoFailure(err, Use::kStart, program);
  return true;
}

int16_t WaitFor(pid_t pid) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // The child may have changed any directory this process has read.
  ForgetDirectories();
  if (got < 0) return kBrokenOff;
  return WIFEXITED(status) ? static_cast<int16_t>(WEXITSTATUS(status)) : kBrokenOff;
}

namespace {

// Passes on what the child writes until the pipe closes. A program the child leaves running may
// hold the pipe open after the child has ended: then what is there already is passed on, and
// the rest is not waited for. A child still running after kChildSlowMs is told to slow once.
void ForwardOutput(int from, pid_t pid, void (*show)(std::string_view), void (*slow)()) {
  char buffer[4096];
  bool ended = false;
  for (;;) {
    pollfd ready{from, POLLIN, 0};
    int n = poll(&ready, 1, ended ? 0 : slow ? kChildSlowMs : 100);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0 && slow) {
      slow();
      slow = nullptr;
      continue;
    }
    if (n == 0) {
      if (ended) return;
      siginfo_t info{};
      ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              info.si_pid == pid;
      continue;
    }
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    show(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

}  // namespace

bool SpawnAndWait(const std::string& program, const std::vector<std::string>& args, ChildIo io) {
  // The console lends the terminal to the child in its normal modes and takes it back after.
  OsHooks& hooks = Hooks();
  auto around = hooks.aroundChild;
  // What the child writes for the terminal comes through a pipe, so that the console knows
  // whether the child wrote anything over its screen.
  int pipeEnds[2] = {-1, -1};
  const bool outToTerminal = io.out < 0 || io.out == STDOUT_FILENO;
  const bool errToTerminal = io.err < 0 || io.err == STDERR_FILENO;
  if (hooks.childOutput && (outToTerminal || errToTerminal) && pipe2(pipeEnds, O_CLOEXEC) == 0) {
    if (outToTerminal) io.out = pipeEnds[1];
    if (errToTerminal) io.err = pipeEnds[1];
    hooks.outputForwarded = true;
  }
  // While the console has the terminal, a child reads no keys from it. The one descriptor
  // serves every child.
  static const int noInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (around && (io.in < 0 || io.in == STDIN_FILENO) && noInput >= 0) io.in = noInput;
  if (around) around(true);
  pid_t pid = -1;
  const bool started = Spawn(program, args, io, pid, &runningChild);
  int16_t code = LastError();
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (started && pipeEnds[0] >= 0)
    ForwardOutput(pipeEnds[0], pid, hooks.childOutput, hooks.childSlow);
  if (pipeEnds[0] >= 0) close(pipeEnds[0]);
  if (started) {
    SetChildExit(WaitFor(pid));
    runningChild = 0;
  }
  if (around) around(false);
  hooks.outputForwarded = false;
  SetError(code);
  return started;
}

}  // namespace platform::host
