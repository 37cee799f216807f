// The host's writer threads. They touch the file system alone: handles, the name cache and the
// error code stay with the thread that decodes, which brings them up to date as it takes each
// file back.
#include "tools/lzh/write_behind.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/os_internal.h"
#include "platform/host/os_name_cache.h"
#include "tools/lzh/host_files.h"

namespace lzhtool {
namespace {

namespace host = platform::host;

// Creating files is most of the cost of small ones, and two or three threads at it already take
// all that the file system gives.
constexpr int kThreads = 3;
// Files handed over and not yet taken back, at most: with kLargestFile, 4 MB of contents.
constexpr size_t kMostHeld = 128;
// Directories held open at once.
constexpr size_t kMostDirectories = 16;

struct Job {
  std::string host;
  int directory = -1;          // a descriptor of the directory the file goes to
  const char* name = nullptr;  // its name in there, within host
  std::vector<uint8_t> data;
  unsigned creationMode = 0;
  FileStamp stamp;
  WriteBehind::Done done;
  int err = 0;  // the errno behind a file not made
  bool finished = false;
};

// Makes the file as the extractor would on its own thread: unnamed, written, dated, named.
void Write(Job& job) {
  using Result = WriteBehind::Result;
  WriteBehind::Done& done = job.done;
  const int fd = host::CreateUnnamed(job.directory, ".", job.creationMode);
  if (fd < 0) {
    job.err = errno;
    done.result = Result::kNotMade;
    return;
  }
  size_t written = 0;
  while (written < job.data.size()) {
    const ssize_t n = write(fd, job.data.data() + written, job.data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      done.error = host::WriteFailureCode(n, errno);
      done.result = Result::kWriteFailed;
      close(fd);
      return;
    }
    written += static_cast<size_t>(n);
  }
  done.metadataError = ApplyStamp(fd, job.stamp);
  if (const int err = host::LinkUnnamed(fd, job.directory, job.name)) {
    job.err = err;
    done.result = err == EEXIST ? Result::kNotMade : Result::kNameFailed;
    done.error = host::CodeForErrno(err, host::Use::kCreate, job.host);
    close(fd);
    return;
  }
  if (close(fd) != 0 && errno != EINTR) {
    done.error = host::CodeForErrno(errno, host::Use::kReadWrite);
    done.result = Result::kWriteFailed;
    unlinkat(job.directory, job.name, 0);
  }
}

}  // namespace

struct WriteBehind::Impl {
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable finished;
  std::deque<Job*> queue;  // handed over, not yet begun
  int busy = 0;            // begun, not yet finished
  bool stopping = false;
  // Handed over and not yet taken back, in order; only the extractor's thread touches it.
  std::deque<std::unique_ptr<Job>> order;
  // The directories files go to, held open so that each file's calls start there instead of
  // walking the whole path again (the extractor's thread only). A few at a time: an archive of
  // thousands of directories must not use up the descriptors that the files need. A directory
  // that cannot be opened so is left to the ordinary way.
  std::unordered_map<std::string, int> directories;
  // The host paths of the files handed over and not yet taken back.
  std::unordered_set<std::string> onTheirWay;

  int Directory(const std::string& dir) {
    auto at = directories.find(dir);
    if (at != directories.end()) return at->second;
    if (directories.size() >= kMostDirectories) {
      // Files handed over may still be on their way into them.
      Quiesce();
      CloseDirectories();
    }
    const int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) directories.emplace(dir, fd);
    return fd;
  }

  void CloseDirectories() {
    for (const auto& [dir, fd] : directories) close(fd);
    directories.clear();
  }

  void Quiesce() {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return queue.empty() && busy == 0; });
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      queued.wait(lock, [this] { return stopping || !queue.empty(); });
      if (queue.empty()) return;
      Job* job = queue.front();
      queue.pop_front();
      ++busy;
      lock.unlock();
      Write(*job);
      lock.lock();
      --busy;
      job->finished = true;
      finished.notify_all();
    }
  }
};

WriteBehind::~WriteBehind() {
  if (impl_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->queued.notify_all();
  for (std::thread& thread : impl_->threads) thread.join();
  impl_->CloseDirectories();
  delete impl_;
}

bool WriteBehind::Start() {
  if (impl_ != nullptr) return true;
  host::TrustOwnChanges();
  impl_ = new Impl;
  // A break is for the main thread, whose handler removes its temporary files: the writers
  // start with every signal blocked (they leave nothing to remove: an unnamed file goes with
  // the process).
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (int i = 0; i < kThreads; ++i) impl_->threads.emplace_back([this] { impl_->Work(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

bool WriteBehind::Plan(std::string_view target, std::string& hostPath) {
  if (impl_ == nullptr || !host::PlanNew(target, hostPath)) return false;
  // A name still on its way is taken, even where the name cache cannot know it (a directory
  // that may not be read).
  if (impl_->onTheirWay.count(hostPath) != 0) return false;
  return impl_->Directory(host::HostDirectoryOf(hostPath)) >= 0;
}

void WriteBehind::Hand(std::string hostPath, std::vector<uint8_t> data, const lzh::Entry& entry,
                       std::string target) {
  auto job = std::make_unique<Job>();
  job->creationMode = host::CreationMode(target);
  job->stamp = FileStampOf(entry);
  job->host = std::move(hostPath);
  job->directory = impl_->Directory(host::HostDirectoryOf(job->host));
  job->name = job->host.c_str() + job->host.rfind('/') + 1;
  job->data = std::move(data);
  job->done.target = std::move(target);
  job->done.entry = entry;
  // Taken as made at once, so that a later entry of the same name replaces this one.
  host::NoteCreated(job->host);
  impl_->onTheirWay.insert(job->host);
  Job* handed = job.get();
  impl_->order.push_back(std::move(job));
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->queue.push_back(handed);
  }
  impl_->queued.notify_one();
}

bool WriteBehind::Full() const {
  return impl_ != nullptr && impl_->order.size() >= kMostHeld;
}

bool WriteBehind::Next(Done& done, bool wait) {
  if (impl_ == nullptr || impl_->order.empty()) return false;
  Job& job = *impl_->order.front();
  {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (!job.finished && !wait) return false;
    impl_->finished.wait(lock, [&job] { return job.finished; });
  }
  if (job.err == EEXIST) {
    // Someone else took the name meanwhile: what was read of the directory is out of date.
    host::ForgetDirectory(host::HostDirectoryOf(job.host));
  } else if (job.done.result != Result::kNamed) {
    host::NoteRemoved(job.host);  // never made: the name is free again
  }
  done = std::move(job.done);
  impl_->onTheirWay.erase(job.host);
  impl_->order.pop_front();
  return true;
}

void WriteBehind::Quiesce() {
  if (impl_ != nullptr) impl_->Quiesce();
}

}  // namespace lzhtool
