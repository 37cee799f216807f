// The glibc symbols that GCC's libstdc++.a and libgcc_eh.a, built against glibc, refer to, for a
// program linked with musl instead.
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/random.h>

extern "C" {

// Non-zero tells libstdc++ that no second thread exists, so that it may skip atomic
// operations. musl keeps no such flag: zero is always true.
char __libc_single_threaded = 0;

// std::random_device's default source.
uint32_t arc4random(void) {
  uint32_t value = 0;
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

// glibc 2.35's look-up of the loaded object that holds an address, which the unwinder tries
// after the frame tables registered at start-up: a static program has no other object.
struct dl_find_object;
int _dl_find_object(void*, dl_find_object*) {
  return -1;
}

}  // extern "C"

namespace {

// Destructors of thread_local objects, run when their thread ends.
struct ThreadExit {
  void (*destroy)(void*);
  void* object;
  ThreadExit* next;
};
thread_local ThreadExit* threadExits = nullptr;
pthread_key_t exitKey;
pthread_once_t exitKeyOnce = PTHREAD_ONCE_INIT;

void RunThreadExits(void*) {
  while (ThreadExit* exit = threadExits) {
    threadExits = exit->next;
    exit->destroy(exit->object);
    free(exit);
  }
}

void MakeExitKey() {
  pthread_key_create(&exitKey, RunThreadExits);
}

}  // namespace

extern "C" int __cxa_thread_atexit_impl(void (*destroy)(void*), void* object, void*) {
  pthread_once(&exitKeyOnce, MakeExitKey);
  auto* exit = static_cast<ThreadExit*>(malloc(sizeof(ThreadExit)));
  if (exit == nullptr) return -1;
  *exit = {destroy, object, threadExits};
  threadExits = exit;
  // Any non-null value makes the key's destructor run at the thread's end.
  return pthread_setspecific(exitKey, exit);
}
