// A child for the command interpreter tests: prints what it was started with, as the platform
// sees it (DOS drive and directory from the inherited DOS_DRIVES), and copies its standard
// input to its output when asked to.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string report = "program=" + std::string(argv[0]) + "\n";
  for (int i = 1; i < argc; ++i) report += "arg=" + std::string(argv[i]) + "\n";
  std::string dir;
  platform::CurrentDirectory(dir);
  report += "dir=" + dir + "\n";
  report += "drives=" + platform::GetEnv("DOS_DRIVES") + "\n";
  char cwd[4096];
  report += "cwd=" + std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  platform::WriteOut(report);
  if (argc > 1 && std::string(argv[1]) == "cat") {
    char buffer[4096];
    ssize_t n;
    while ((n = read(0, buffer, sizeof buffer)) > 0)
      platform::WriteOut(std::string_view(buffer, static_cast<size_t>(n)));
  }
  return 0;
}
