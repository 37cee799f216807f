// What tells one state of a file or directory from another, for what this process keeps
// knowing across the runs of its children, which may change anything: one look at a stamp
// then says whether what was learnt there still holds. Internal to platform/host/os_*.cpp.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace platform::host {

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

// The stamp of what the host path names, links followed; false when nothing is there.
bool StampOf(const std::string& host, Stamp& stamp);
bool SameStamp(const Stamp& a, const Stamp& b);
// The time on the clock that file systems stamp changes with, taken before a look at things
// whose stamps are to vouch for what the look found.
timespec StampClock();
// True when every change after the moment since is sure to move the stamp: its last change
// lies far enough before since that a later one cannot carry the same times, at the
// granularity its file system keeps.
bool Settled(const Stamp& stamp, const timespec& since);

}  // namespace platform::host
