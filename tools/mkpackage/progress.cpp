/*
 * Draws a progress bar on stderr, redrawing one terminal line in place. Add counts bytes and
 * redraws at intervals, Finish leaves a completed bar, and the destructor wipes an unfinished one.
 * Without a terminal, or when quiet, nothing is drawn.
 */
#include "tools/mkpackage/progress.h"

#include <unistd.h>

#include <cstdio>

namespace mkpackage {

Progress::Progress(uint64_t total, bool quiet)
    : enabled_(!quiet && isatty(STDERR_FILENO)),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

Progress::~Progress() {
  // A build abandoned halfway must not leave the cursor after a half-drawn bar.
  if (enabled_) std::fputs("\r\033[K", stderr);
}

void Progress::Add(uint64_t bytes) {
  done_ += bytes;
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // At most one redraw per 100 ms. Skipped bytes are already in done_, so the next drawing
  // includes them.
  if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  Draw(false);
}

void Progress::Finish() {
  if (!enabled_) return;
  Draw(true);
  std::fputc('\n', stderr);
  // Keeps the destructor from erasing the finished line.
  enabled_ = false;
}

std::string ByteFigure(double bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  int unit = 0;
  // Stops at GB, so larger figures just grow: 1536 gives 1.5 KB.
  while (bytes >= 1024 && unit < 3) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

void Progress::Draw(bool last) {
  constexpr int kWidth = 30;
  uint64_t shown = last ? total_ : done_;
  // A total of 0 shows a full bar instead of dividing by zero. 50 of 200 bytes fill 7 of 30
  // places.
  int filled = total_ == 0 ? kWidth : static_cast<int>(shown * kWidth / total_);
  if (filled > kWidth) filled = kWidth;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::string rate = seconds > 0 ? ByteFigure(static_cast<double>(done_) / seconds) + "/s" : "";
  std::fprintf(stderr, "\r\033[Kcompressing [%s] %s of %s  %s", bar.c_str(),
               ByteFigure(static_cast<double>(shown)).c_str(),
               ByteFigure(static_cast<double>(total_)).c_str(), rate.c_str());
  std::fflush(stderr);
}

}  // namespace mkpackage
