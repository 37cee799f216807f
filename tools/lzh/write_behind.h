// Small extracted files written on other threads while the next entries are decoded: the
// decoding thread hands over a file's whole contents, and other threads make it without a name,
// write it, date it and only then give it its name, so that no one ever finds a part of it. What
// became of each file comes back in the order the files were handed over, for the extractor to
// report. Where there are no threads (DOS) Start is false and every file is written where it is
// decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lzh/header.h"

namespace lzhtool {

class WriteBehind {
 public:
  // Files up to this size are handed over: the size that the file sink writes in one piece, so
  // that a failed write is reported for the file's name, as it is from the sink's last write.
  static constexpr uint32_t kLargestFile = 32768;
  // The DOS build, which has no threads, defines ZP_LZH_NO_THREADS: all that hands files over
  // then drops out of the program.
#ifdef ZP_LZH_NO_THREADS
  static constexpr bool kAvailable = false;
#else
  static constexpr bool kAvailable = true;
#endif

  enum class Result : uint8_t {
    kNamed,        // complete under its name
    kNotMade,      // no file was made (no unnamed files there, or the name was taken
                   // meanwhile): to be extracted again the ordinary way
    kWriteFailed,  // the contents did not all reach the disk; nothing is left
    kNameFailed,   // the file could not take its name; nothing is left
  };
  struct Done {
    std::string target;  // the DOS path it was to have
    lzh::Entry entry;
    Result result = Result::kNamed;
    int16_t error = 0;          // the platform error of the failure
    int16_t metadataError = 0;  // the time or mode could not be set (the file still named)
  };

  WriteBehind() = default;
  ~WriteBehind();  // waits for what was handed over
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts the threads; false where there are none. Only this process writes the directories
  // it extracts into from then on, and they are taken as it leaves them.
  bool Start();
  bool Started() const {
    return kAvailable && impl_ != nullptr;
  }
  // Whether a new file can go to target this way: its name is free and the host makes files
  // without names. host gets its host path for Hand.
  bool Plan(std::string_view target, std::string& host);
  // Hands over the complete contents of the file planned at host.
  void Hand(std::string host, std::vector<uint8_t> data, const lzh::Entry& entry,
            std::string target);
  // Whether as many files are handed over and not taken back as may be: Next then waits.
  bool Full() const;
  // The first file handed over and not yet taken back, once it is finished: without wait,
  // false while it is still being written (or there is none); with wait, false only when there
  // is none. The name cache is brought up to what became of the file.
  bool Next(Done& done, bool wait);
  // Waits until every file handed over is finished, without taking any back.
  void Quiesce();

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace lzhtool
