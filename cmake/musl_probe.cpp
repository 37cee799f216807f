// Built and run when the build is configured: can this compiler's libstdc++ run on musl here,
// with the pieces in platform/host/musl? Threads, locks, a thread_local with a destructor, an
// exception thrown and caught, strings and containers.
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Counted {
  std::vector<int> values = std::vector<int>(100, 1);
};
thread_local Counted perThread;
}  // namespace

int main(int argc, char**) {
  std::mutex mutex;
  std::condition_variable ready;
  int done = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      const int sum = perThread.values[0] + static_cast<int>(std::string(50, 'x').size());
      std::lock_guard<std::mutex> lock(mutex);
      done += sum;
      ready.notify_one();
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [&] { return done == 3 * 51; });
  }
  for (std::thread& thread : threads) thread.join();
  bool caught = false;
  try {
    std::vector<char> huge(static_cast<size_t>(argc) << 62);
  } catch (const std::bad_alloc&) {
    caught = true;
  }
  return caught ? 0 : 1;
}
