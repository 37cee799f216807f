// Peak memory of the read-me viewer paging a file end to end with PgDn. The viewer holds one
// chunk of about 30,000 bytes at a time, so a 50 MB read-me, and a 100 MB one without a single
// line end, must stay within 1 MB of a 50 KB one. Each run is a child process of its own, its
// peak resident size taken from wait4; all runs get the same key script, so that the script's
// own memory is the same in each.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/readme.h"
#include "screen/state.h"

namespace {

constexpr long kBoundKb = 1024;

struct Readme {
  const char* title = "";
  long bytes = 0;
  bool lineEnds = false;
  std::string dir;
  long lines = 0;
  std::string lastLine;  // the start of the last line, as the last page must show it
  long peakKb = 0;
};

// Lines of 7 to 120 characters, each starting with its number; or, without line ends,
// letters only, which the viewer cuts into pieces of 255 with two bytes skipped after each.
// There the last piece begins with a marker the letters never form.
void Write(Readme& r) {
  std::ofstream out(r.dir + "/README.TXT", std::ios::binary);
  std::string buffer;
  if (r.lineEnds) {
    for (long written = 0; written < r.bytes;) {
      ++r.lines;
      r.lastLine = "Line " + std::to_string(r.lines) + " ";
      std::string line = r.lastLine;
      line.resize(line.size() + static_cast<size_t>(r.lines * 37 % 104),
                  static_cast<char>('a' + r.lines % 26));
      line += "\r\n";
      written += static_cast<long>(line.size());
      buffer += line;
      if (buffer.size() > 65536) out << buffer, buffer.clear();
    }
  } else {
    r.lastLine = "END OF THE READ-ME";
    long lastPiece = r.bytes / 257 * 257;
    long total = lastPiece + 100;
    r.lines = lastPiece / 257 + 1;
    for (long i = 0; i < total; ++i) {
      long inMarker = i - lastPiece;
      buffer += inMarker >= 0 && inMarker < static_cast<long>(r.lastLine.size())
                    ? r.lastLine[static_cast<size_t>(inMarker)]
                    : static_cast<char>('a' + i * 7 % 26);
      if (buffer.size() == 65536) out << buffer, buffer.clear();
    }
  }
  out << buffer;
}

// 0 when the viewer paged to the last line and returned, 1 when it failed, 2 when the last
// page was not reached.
int PageThrough(const Readme& r, long keys) {
  headless::Reset();
  headless::SetDrives("C=" + r.dir);
  headless::KeepSnapshots(false);
  SchemeName = "COLOR";
  ColourMode = 2;
  SetColourScheme("COLOR");
  for (long i = 0; i < keys; ++i) headless::PushKey(headless::kPgDn, 1);
  headless::PushKey(headless::kEsc, 1);
  if (!ShowReadMe("README.TXT", 1)) return 1;
  return headless::ScreenText().find(r.lastLine) != std::string::npos ? 0 : 2;
}

bool Measure(Readme& r, long keys) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(PageThrough(r, keys));
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  r.peakKb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf(
        "%s: the viewer %s\n", r.title,
        WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "did not reach the last page" : "failed");
    return false;
  }
  return true;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/zp-viewer-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string root = pattern;
  std::vector<Readme> readmes(3);
  readmes[0].title = "50 KB read-me", readmes[0].bytes = 50L << 10, readmes[0].lineEnds = true;
  readmes[1].title = "50 MB read-me", readmes[1].bytes = 50L << 20, readmes[1].lineEnds = true;
  readmes[2].title = "100 MB, no line end", readmes[2].bytes = 100L << 20;
  long keys = 0;
  for (size_t i = 0; i < readmes.size(); ++i) {
    readmes[i].dir = root + "/" + std::to_string(i);
    std::filesystem::create_directory(readmes[i].dir);
    Write(readmes[i]);
    // A page step is 21 lines, shorter where a chunk ends; keys to spare.
    keys = std::max(keys, readmes[i].lines / 15 + 100);
  }
  bool ok = true;
  for (Readme& r : readmes) ok = Measure(r, keys) && ok;
  std::filesystem::remove_all(root);
  if (!ok) return 1;

  std::printf("read-me viewer, peak resident memory paging end to end with PgDn (%ld keys):\n",
              keys);
  const Readme& small = readmes[0];
  for (const Readme& r : readmes) {
    long over = r.peakKb - small.peakKb;
    std::printf("  %-20s %9ld lines  %7ld KB", r.title, r.lines, r.peakKb);
    if (&r != &small) {
      std::printf("  %+6ld KB against the 50 KB read-me (bound %ld KB): %s", over, kBoundKb,
                  over <= kBoundKb ? "ok" : "OVER");
      ok = ok && over <= kBoundKb;
    }
    std::printf("\n");
  }
  return ok ? 0 : 1;
}
