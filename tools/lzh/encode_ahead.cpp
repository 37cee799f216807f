/*
 * Compresses members in memory on worker threads while the caller goes on. Submit queues an input
 * under a key, a worker encodes it, and Take waits for that key's job and hands it over, so
 * results can be fetched in any order. mutex_ guards the queue, the job map and the done and
 * stopping marks; a job's buffers are used outside it by the one worker that has the job.
 */
#include "tools/lzh/encode_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lzhtool {
namespace {

class MemorySource final : public lzh::ByteSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& data) : data_(data) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    const size_t n = std::min<size_t>({count, data_.size() - at_, 0x7FFFFFFF});
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return static_cast<int32_t>(n);
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t at_ = 0;
};

// Refuses the byte that would make the output as large as the input: the member is then
// stored, and compressing further is wasted work.
class MemorySink final : public lzh::ByteSink {
 public:
  MemorySink(std::vector<uint8_t>& out, size_t budget) : out_(out), budget_(budget) {}
  bool Write(const uint8_t* buffer, uint32_t count) override {
    // out_ stays below the budget, so the subtraction cannot wrap. With a budget of 100 and 90
    // bytes held, 9 more are taken and 10 are refused.
    if (count >= budget_ - out_.size()) {
      overBudget_ = true;
      return false;
    }
    out_.insert(out_.end(), buffer, buffer + count);
    return true;
  }
  bool overBudget() const { return overBudget_; }

 private:
  std::vector<uint8_t>& out_;
  size_t budget_;
  bool overBudget_ = false;
};

}  // namespace

EncodeAhead::EncodeAhead(lzh::Method method) : method_(method) {}

// Jobs still queued are dropped, but one being encoded is finished before its worker can be
// joined.
EncodeAhead::~EncodeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// held_ and workers_ are used here without the lock, so Submit and Take must be called from one
// thread. A key must not be reused before its job is taken: replacing the job would free memory
// the queue or a worker still points to.
void EncodeAhead::Submit(size_t key, std::vector<uint8_t> input) {
  auto job = std::make_unique<Job>();
  job->input = std::move(input);
  held_ += job->input.size();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job.get());
    jobs_[key] = std::move(job);
  }
  queued_.notify_one();
  // Threads start as the work arrives, up to one per processor: an archive of one small
  // file starts none beyond the first.
  const size_t processors = std::max(1u, std::thread::hardware_concurrency());
  if (workers_.size() < processors && workers_.size() < jobs_.size()) {
    workers_.emplace_back([this] { Work(); });
  }
}

std::unique_ptr<EncodeAhead::Job> EncodeAhead::Take(size_t key) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto found = jobs_.find(key);
  if (found == jobs_.end()) return nullptr;
  Job* job = found->second.get();
  // Wakes for every finished job, hence the test of this job's own mark.
  finished_.wait(lock, [job] { return job->done; });
  std::unique_ptr<Job> taken = std::move(found->second);
  jobs_.erase(found);
  held_ -= taken->input.size();
  return taken;
}

void EncodeAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job* job = queue_.front();
    queue_.pop_front();
    // Encoding runs unlocked, or the workers would take turns. The job stays in jobs_ meanwhile,
    // since Take removes it only once done is set.
    lock.unlock();
    MemorySource source(job->input);
    MemorySink sink(job->packed, job->input.size());
    job->result = lzh::Encode(method_, source, sink);
    job->notSmaller =
        sink.overBudget() || (job->result.ok && job->packed.size() >= job->input.size());
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    if (job->notSmaller) std::vector<uint8_t>().swap(job->packed);
    lock.lock();
    // Set last and under the lock, so Take sees the finished result. The job may be gone as soon
    // as the lock is released.
    job->done = true;
    finished_.notify_all();
  }
}

}  // namespace lzhtool
