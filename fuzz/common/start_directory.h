// The headless drive map moves the process into drive C's directory, but libFuzzer reads and
// writes its corpus and crash files by the paths it was given, which may be relative to the
// directory it started in. An input's run takes the process back there when it ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class BackToStartDirectory {
 public:
  BackToStartDirectory() { Start(); }
  BackToStartDirectory(const BackToStartDirectory&) = delete;
  BackToStartDirectory& operator=(const BackToStartDirectory&) = delete;
  ~BackToStartDirectory() {
    if (fchdir(Start()) != 0) _exit(2);
  }

 private:
  // Opened by the first input's run, before anything has moved the process.
  static int Start() {
    static const int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return start;
  }
};
