// A small full-screen program on the terminal platform for the tmux tests: a double-line
// frame, coloured text, a block cursor, and the BIOS code of every key read, until Esc.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/os_hooks.h"
#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace {

void Put(int row, int col, std::string_view text, uint8_t attr) {
  uint8_t* video = platform::VideoMemory();
  for (char c : text) {
    int cell = (row - 1) * platform::kColumns + col - 1;
    if (cell >= platform::kRows * platform::kColumns) return;
    video[cell * 2] = static_cast<uint8_t>(c);
    video[cell * 2 + 1] = attr;
    ++col;
  }
}

void Frame(int top, int left, int bottom, int right, uint8_t attr) {
  std::string inner(static_cast<size_t>(right - left - 1), '\xCD');
  Put(top, left, "\xC9" + inner + "\xBB", attr);
  for (int r = top + 1; r < bottom; ++r)
    Put(r, left, "\xBA" + std::string(inner.size(), ' ') + "\xBA", attr);
  Put(bottom, left, "\xC8" + inner + "\xBC", attr);
}

// A child program that writes on the terminal, run the way RunCommand runs one.
void RunNoisyChild() {
  auto lend = platform::host::Hooks().aroundChild;
  if (lend) lend(true);
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", "printf 'junk from the child\\n'; printf 'more junk\\n'",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (lend) lend(false);
}

// Two children run as RunCommand runs the archiver, their output through the platform: one
// that writes nothing but records the terminal's modes as it finds them, then one that writes
// on the screen.
void RunPipedChildren(const std::string& modesFile) {
  const std::string sh = "/bin/sh";
  platform::host::SpawnAndWait(sh, {sh, "-c", "stty -a < /dev/tty > '" + modesFile + "'"}, {});
  platform::host::SpawnAndWait(sh, {sh, "-c", "printf 'junk from the child\\nmore junk\\n'"}, {});
}

// The frames of a quick animation, many quick children, then a slow one, each after a change of
// the screen: the screen of the slow one, with the animation's last frame, must show while it
// runs, though the frames and the quick children came too fast for each to be shown.
void RunQuickChildrenThenASlowOne(const std::string& doneFile) {
  const std::string sh = "/bin/sh";
  for (int i = 1; i <= 500; ++i) {
    Put(10, 12, "frame " + std::to_string(i) + "  ", 0x1F);
    platform::PresentProgress();
  }
  for (int i = 1; i <= 30; ++i) {
    Put(9, 12, "quick child " + std::to_string(i) + "  ", 0x1F);
    platform::host::SpawnAndWait(sh, {sh, "-c", ":"}, {});
  }
  Put(9, 12, "slow child running", 0x1F);
  platform::host::SpawnAndWait(sh, {sh, "-c", "sleep 5; : > '" + doneFile + "'"}, {});
  Put(7, 20, "after the children", 0x1F);
}

}  // namespace

int main(int argc, char** argv) {
  bool child = false;
  std::string modesFile, doneFile;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--child") == 0) child = true;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--piped-children") == 0) modesFile = argv[i + 1];
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quick-children") == 0) doneFile = argv[i + 1];
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--pidfile") == 0) {
      std::string temp = std::string(argv[i + 1]) + ".tmp";
      if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
        std::rename(temp.c_str(), argv[i + 1]);
      }
    }
  }
  if (!platform::OpenConsole()) return 2;
  platform::SetTextMode();
  platform::SelectBlink(true);
  Frame(3, 10, 9, 60, 0x1F);
  Put(5, 20, "Hello from the probe", 0x4E);
  Put(7, 12, "Keys:", 0x1F);
  platform::SetCursorPos(5, 41);
  platform::SetCursorShape(0, 12);
  platform::ShowCursor(true);
  if (child) {
    platform::Present();  // the screen is up before the child writes on it
    RunNoisyChild();
    Put(7, 20, "after the child", 0x1F);
  }
  if (!modesFile.empty()) {
    platform::Present();
    RunPipedChildren(modesFile);
    Put(7, 20, "after the children", 0x1F);
  }
  if (!doneFile.empty()) {
    platform::Present();
    RunQuickChildrenThenASlowOne(doneFile);
  }
  int row = 12, col = 1;
  for (;;) {
    while (!platform::KeyAvailable()) platform::Idle();
    uint16_t key = platform::ReadKey();
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", key);
    Put(row, col, hex, 0x07);
    col += 5;
    if (col > 76) {
      col = 1;
      ++row;
    }
    if (key == 0x011B) break;
  }
  platform::Exit(0);
}
