// RunIsolated: the program under test runs in a forked child, which may end through
// platform::Exit at any point, hang, or crash; the parent collects what the child reported.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_internal.h"

namespace headless {
namespace internal {

std::string EncodeNumber(int64_t value) {
  return std::to_string(value);
}
int64_t DecodeNumber(std::string_view text) {
  // strtoll needs a terminated string, which a view does not promise, hence the copy; text without
  // digits gives 0.
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

namespace {

void PutLength(std::string& out, uint32_t length) {
  // Low byte first, as DecodeRecords reads it: 300 goes out as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(length >> (8 * i) & 0xFF);
}

// A pipe may take only part of the data, so this goes on from where the last write stopped; false
// means the rest was not written.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

struct Decoded {
  Record kind;
  std::vector<std::string> fields;
};

// Splits the report stream into records; a record cut short by a kill is dropped.
std::vector<Decoded> DecodeRecords(std::string_view data) {
  std::vector<Decoded> records;
  size_t at = 0;
  // A record is a kind byte, a field count byte, then each field as a four-byte length and its
  // bytes.
  while (at + 2 <= data.size()) {
    Decoded record{static_cast<Record>(data[at]), {}};
    size_t count = static_cast<uint8_t>(data[at + 1]);
    at += 2;
    for (size_t i = 0; i < count; ++i) {
      if (at + 4 > data.size()) return records;
      uint32_t length = 0;
      for (int b = 0; b < 4; ++b)
        length |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + b])) << (8 * b);
      at += 4;
      // Compared with what is left, as adding a large length to at could wrap where size_t has 32
      // bits.
      if (length > data.size() - at) return records;
      record.fields.emplace_back(data.substr(at, length));
      at += length;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// Unlike the time of day, this clock is not moved by someone setting it, so the deadline holds.
int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads what is there now; false at end of file.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // An interrupted read, or an empty pipe once it is non-blocking, does not mean the end: the pipe
  // still counts as open.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

[[noreturn]] void RunChild(const std::function<void()>& body, int reportFd, int errFd,
                           pid_t parent) {
  // Its own process group, so that a timeout also ends the programs it started.
  setpgid(0, 0);
  // Nobody is left to report to once the parent is gone, and the terminal's signals reach
  // only the parent's group: the child ends with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before the prctl call sends no death signal; the changed parent id gives it
  // away.
  if (getppid() != parent) _exit(128 + SIGKILL);
  // The duplicate is not close-on-exec, so programs the child starts write their errors into the
  // same pipe.
  dup2(errFd, STDERR_FILENO);
  close(errFd);
  Machine& m = M();
  m.reportFd = reportFd;
  // The fork copied the parent's recordings; the child starts its own from empty.
  m.snapshots.clear();
  m.events.commands.clear();
  m.events.starts.clear();
  m.events.beeps = 0;
  body();
  // A body that returns ends here with status 0, so the child never runs on into its copy of the
  // caller.
  platform::Exit(0);
}

void Replay(const Decoded& record, RunResult& result, bool& exited) {
  const auto& f = record.fields;
  switch (record.kind) {
    case kSnapshotRecord:
      if (f.size() == 3)
        result.snapshots.push_back({f[0], f[1], static_cast<uint32_t>(DecodeNumber(f[2]))});
      break;
    case kCommandRecord:
      if (f.size() == 1) result.events.commands.push_back(f[0]);
      break;
    case kStartRecord:
      if (f.size() == 1) result.events.starts.push_back(f[0]);
      break;
    case kBeepRecord:
      result.events.beeps++;
      break;
    case kBlinkRecord:
      if (f.size() == 1) result.events.blink = DecodeNumber(f[0]) != 0;
      break;
    case kModeRecord:
      if (f.size() == 1) result.events.videoMode = static_cast<int>(DecodeNumber(f[0]));
      break;
    case kExitRecord:
      // The first field is not used: the status comes from waitpid, which also covers a child that
      // died without this record.
      if (f.size() == 4) {
        result.text = f[1];
        result.attrs = f[2];
        result.keysLeft = static_cast<size_t>(DecodeNumber(f[3]));
        exited = true;
      }
      break;
  }
}

}  // namespace

void Send(Record kind, const std::vector<std::string>& fields) {
  int fd = M().reportFd;
  // Outside a RunIsolated child there is no report pipe, and nothing is sent.
  if (fd < 0) return;
  std::string out;
  out += static_cast<char>(kind);
  // The count travels in one byte, so a record can carry at most 255 fields.
  out += static_cast<char>(fields.size());
  for (const auto& field : fields) {
    PutLength(out, static_cast<uint32_t>(field.size()));
    out += field;
  }
  WriteAll(fd, out);
}

}  // namespace internal

RunResult RunIsolated(const std::function<void()>& body, int timeoutSeconds) {
  using namespace internal;
  Machine& m = M();
  // The child draws into the same shared video memory, so the caller's screen is saved here and
  // put back at the end.
  std::array<uint8_t, platform::kVideoBytes> parentScreen;
  std::memcpy(parentScreen.data(), m.video, platform::kVideoBytes);

  RunResult result;
  // Blink and video mode carry over, as the child inherits them and its records only replace them;
  // the lists and the beep count start afresh.
  result.events = m.events;
  result.events.commands.clear();
  result.events.starts.clear();
  result.events.beeps = 0;

  int report[2], err[2];
  if (pipe2(report, O_CLOEXEC) != 0) std::abort();
  if (pipe2(err, O_CLOEXEC) != 0) std::abort();
  // Text still buffered in stdio would otherwise be copied by the fork and could come out twice.
  std::fflush(nullptr);
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(report[0]);
    close(err[0]);
    RunChild(body, report[1], err[1], parent);
  }
  // With its own write ends left open, the parent would never see end of file.
  close(report[1]);
  close(err[1]);

  std::string reported;
  bool reportOpen = true, errOpen = true, reaped = false;
  int waitStatus = 0;
  int64_t deadline = MonotonicMs() + int64_t{timeoutSeconds} * 1000;
  while (!reaped || reportOpen || errOpen) {
    if (!reaped && waitpid(child, &waitStatus, WNOHANG) == child) {
      reaped = true;
      // Programs the child started may still hold standard error open: take what is there
      // and stop waiting for them.
      fcntl(report[0], F_SETFL, O_NONBLOCK);
      fcntl(err[0], F_SETFL, O_NONBLOCK);
    }
    int64_t now = MonotonicMs();
    if (!reaped && now >= deadline) {
      // The negative id ends the whole process group; the second kill reaches a child that has not
      // yet made its group.
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      reaped = true;
      // The -1 also keeps the wait status, which would read as 137 after SIGKILL, from replacing
      // it below.
      result.status = -1;
      fcntl(report[0], F_SETFL, O_NONBLOCK);
      fcntl(err[0], F_SETFL, O_NONBLOCK);
    }
    // poll skips a descriptor of -1, so a pipe at end of file no longer wakes the loop.
    pollfd fds[2] = {{reportOpen ? report[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    // At most 50 ms, as a child's exit does not wake poll; with 20 ms to the deadline it waits 20.
    // After the reaping it only looks.
    int wait = reaped ? 0 : static_cast<int>(std::min<int64_t>(deadline - now, 50));
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) break;
    bool gotData = false;
    if (reportOpen && fds[0].revents) {
      size_t before = reported.size();
      reportOpen = ReadSome(report[0], reported);
      gotData |= reported.size() > before;
    }
    if (errOpen && fds[1].revents) {
      size_t before = result.errorOutput.size();
      errOpen = ReadSome(err[0], result.errorOutput);
      gotData |= result.errorOutput.size() > before;
    }
    // A pass that brings nothing after the child is gone means the pipes are drained, even if
    // another program holds one open.
    if (reaped && !gotData) break;
  }
  close(report[0]);
  close(err[0]);

  bool exited = false;
  for (const auto& record : DecodeRecords(reported)) Replay(record, result, exited);
  // Without an exit record the child was killed or crashed, and the shared video memory still
  // shows its last screen.
  if (!exited) {
    result.text = FormatText(m.video);
    result.attrs = FormatAttrs(m.video);
  }
  if (result.status != -1) {
    // A normal exit keeps its code; death by signal 11 becomes 139.
    if (WIFEXITED(waitStatus))
      result.status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
      result.status = 128 + WTERMSIG(waitStatus);
  }
  std::memcpy(m.video, parentScreen.data(), platform::kVideoBytes);
  return result;
}

}  // namespace headless
