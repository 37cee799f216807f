// The progress bar on a terminal while the archive is compressed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mkpackage {

class Progress {
 public:
  // Draws on standard error only when it is a terminal and the user did not ask for quiet.
  Progress(uint64_t total, bool quiet);
  ~Progress();
  void Add(uint64_t bytes);
  void Finish();

 private:
  void Draw(bool last);

  bool enabled_;
  uint64_t total_, done_ = 0;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// "12.3 MB" style figures for the bar.
std::string ByteFigure(double bytes);

}  // namespace mkpackage
