#include "platform/host/os_stamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace platform::host {
namespace {

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool StampOf(const std::string& host, Stamp& stamp) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return false;
  stamp = {st.st_dev, st.st_ino, st.st_mode, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

bool SameStamp(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.mode == b.mode && a.size == b.size &&
         Same(a.modified, b.modified) && Same(a.changed, b.changed);
}

timespec StampClock() {
  // Changes are stamped from the coarse clock (or finer), never from behind it.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

bool Settled(const Stamp& stamp, const timespec& since) {
  // Times in whole hundredths of a second come from a file system that keeps coarse ones (FAT
  // keeps two seconds): a change within the same step would leave them as they are. Other
  // times change at every tick of the clock; a hundredth more allows for ticks that differ a
  // little between processors.
  constexpr int64_t kHundredth = 10000000;
  const bool coarse =
      stamp.modified.tv_nsec % kHundredth == 0 && stamp.changed.tv_nsec % kHundredth == 0;
  const int64_t margin = coarse ? 200 * kHundredth + kHundredth : kHundredth;
  const int64_t last = std::max(Nanoseconds(stamp.modified), Nanoseconds(stamp.changed));
  return last + margin < Nanoseconds(since);
}

}  // namespace platform::host
