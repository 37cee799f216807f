// Members compressed ahead of the archive writer on other threads. The writer reads each
// small file whole, hands it over, and later takes the compressed result back in archive
// order; everything that touches files stays on the writer's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lzh/codec.h"

namespace lzhtool {

class EncodeAhead {
 public:
  struct Job {
    std::vector<uint8_t> input;
    std::vector<uint8_t> packed;  // valid when result.ok and not notSmaller
    lzh::EncodeResult result;
    bool notSmaller = false;  // the compressed form reached the input's size and was dropped
    bool done = false;
  };

  // Files up to this size are compressed ahead; larger ones are left to the writer.
  static constexpr uint32_t kLargestFile = 8u << 20;
  // Input held by jobs not yet taken, at most (besides one job that is larger).
  static constexpr uint64_t kHeldBytes = 64u << 20;

  explicit EncodeAhead(lzh::Method method);
  ~EncodeAhead();
  EncodeAhead(const EncodeAhead&) = delete;
  EncodeAhead& operator=(const EncodeAhead&) = delete;

  // Whether another job fits under kHeldBytes.
  bool HasRoom() const { return held_ < kHeldBytes; }
  // Starts compressing input as the job of key.
  void Submit(size_t key, std::vector<uint8_t> input);
  // Waits for the job of key and hands it over; null when there is none.
  std::unique_ptr<Job> Take(size_t key);

 private:
  void Work();

  const lzh::Method method_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<Job*> queue_;
  std::map<size_t, std::unique_ptr<Job>> jobs_;
  uint64_t held_ = 0;  // only the writer's thread changes it
  bool stopping_ = false;
};

}  // namespace lzhtool
