// The heap of the programs linked with musl, in place of musl's own. musl's allocator gives
// freed memory back to the system at once (a madvise or munmap for nearly every freed block of
// some size), which costs a system call, a page fault when the memory is used again and, with
// threads, a TLB shootdown on every processor: extracting 5,000 small files on three writer
// threads took twice as long as with glibc's heap. The programs here are short-lived, so this
// heap never gives small blocks back: freed blocks wait in a list per size class for the next
// allocation of their class (a thread's own few first). Blocks above kLargest are mappings of
// their own.
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

#include <atomic>
#include <cstddef>

namespace {

constexpr size_t kAlign = 16;
// Every block starts with a header of kAlign bytes: its size class, or its mapping's length.
constexpr size_t kHeader = kAlign;
constexpr size_t kLargest = size_t{256} << 10;
constexpr size_t kChunk = size_t{1} << 20;
// Classes: multiples of 16 up to 128, then four steps between powers of two up to kLargest.
constexpr unsigned kSmallClasses = 8;
constexpr unsigned kClasses = kSmallClasses + 4 * 11;

// Header words. A block of a class holds that class; a mapping holds its length with kMapped;
// the header in front of a block aligned more than kAlign holds kShifted and the distance back
// to the block's own start.
constexpr size_t kMapped = size_t{1} << 62;
constexpr size_t kShifted = size_t{1} << 63;

struct Header {
  size_t word;
  size_t back;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
  FreeBlock* next;
};

// What all threads share, under heapLock: free blocks beyond the threads' own caches.
std::atomic_flag heapLock = ATOMIC_FLAG_INIT;
FreeBlock* sharedLists[kClasses];

// Each thread keeps up to kCached freed blocks of every class for itself, so that threads
// that allocate and free (the encoder's) seldom meet at the lock. Beyond that, freed blocks go
// to the shared lists, so that a thread that only frees what another allocates (the writers of
// extracted files) holds no more than its cache.
constexpr unsigned kCached = 32;
// New blocks are cut from a chunk of the thread's own, so that the page faults of fresh memory
// never happen under the lock.
struct Cache {
  FreeBlock* lists[kClasses];
  unsigned counts[kClasses];
  char* bump;
  size_t bumpLeft;
};
thread_local Cache cache;

class Locked {
 public:
  Locked() {
    while (heapLock.test_and_set(std::memory_order_acquire)) {
      while (heapLock.test(std::memory_order_relaxed)) __builtin_ia32_pause();
    }
  }
  ~Locked() { heapLock.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

unsigned BitWidth(size_t n) {
  return 64u - static_cast<unsigned>(__builtin_clzll(n));
}

// The class of a request of 1 to kLargest bytes.
unsigned ClassOf(size_t size) {
  if (size <= 128) return static_cast<unsigned>((size + 15) / 16) - 1 + (size == 0);
  const unsigned bits = BitWidth(size - 1);  // 2^(bits-1) < size <= 2^bits
  const size_t step = size_t{1} << (bits - 3);
  const size_t above = size - (size_t{1} << (bits - 1));
  const unsigned k = static_cast<unsigned>((above + step - 1) / step);  // 1 to 4
  return kSmallClasses + (bits - 8) * 4 + (k - 1);
}

size_t ClassSize(unsigned c) {
  if (c < kSmallClasses) return (c + 1) * size_t{16};
  const unsigned bits = (c - kSmallClasses) / 4 + 8;
  const unsigned k = (c - kSmallClasses) % 4 + 1;
  return (size_t{1} << (bits - 1)) + k * (size_t{1} << (bits - 3));
}

void* Map(size_t length) {
  void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

// A new block of class c: from this thread's cache, the shared lists or the current chunk;
// nullptr when out of memory.
void* TakeSmall(unsigned c) {
  if (FreeBlock* block = cache.lists[c]) {
    cache.lists[c] = block->next;
    --cache.counts[c];
    return block;
  }
  {
    Locked locked;
    if (FreeBlock* block = sharedLists[c]) {
      sharedLists[c] = block->next;
      return block;
    }
  }
  const size_t total = kHeader + ClassSize(c);
  if (cache.bumpLeft < total) {
    // The rest of the old chunk is left unused: at most a quarter of a chunk.
    void* chunk = Map(kChunk);
    if (chunk == nullptr) return nullptr;
    cache.bump = static_cast<char*>(chunk);
    cache.bumpLeft = kChunk;
  }
  auto* header = reinterpret_cast<Header*>(cache.bump);
  header->word = c;
  header->back = 0;
  cache.bump += total;
  cache.bumpLeft -= total;
  return header + 1;
}

void* Allocate(size_t size) {
  if (size <= kLargest) return TakeSmall(ClassOf(size));
  if (size > (size_t{1} << 48)) {
    errno = ENOMEM;
    return nullptr;
  }
  const size_t length = (size + kHeader + 4095) & ~size_t{4095};
  auto* header = static_cast<Header*>(Map(length));
  if (header == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  header->word = length | kMapped;
  header->back = 0;
  return header + 1;
}

Header* HeaderOf(void* p) {
  return static_cast<Header*>(p) - 1;
}

// The block a pointer handed out belongs to (itself, or the block an aligned one lies in).
void* BlockOf(void* p) {
  Header* header = HeaderOf(p);
  if (header->word & kShifted) return static_cast<char*>(p) - header->back;
  return p;
}

size_t UsableSize(void* p) {
  void* block = BlockOf(p);
  const size_t word = HeaderOf(block)->word;
  const size_t size =
      word & kMapped ? (word & ~kMapped) - kHeader : ClassSize(static_cast<unsigned>(word));
  return size - static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(block));
}

void Release(void* p) {
  void* block = BlockOf(p);
  Header* header = HeaderOf(block);
  if (header->word & kMapped) {
    munmap(header, header->word & ~kMapped);
    return;
  }
  const auto c = static_cast<unsigned>(header->word);
  auto* released = static_cast<FreeBlock*>(block);
  if (cache.counts[c] < kCached) {
    released->next = cache.lists[c];
    cache.lists[c] = released;
    ++cache.counts[c];
    return;
  }
  Locked locked;
  released->next = sharedLists[c];
  sharedLists[c] = released;
}

void* AllocateAligned(size_t alignment, size_t size) {
  if (alignment <= kAlign) return Allocate(size);
  if (size > (size_t{1} << 48) || alignment > (size_t{1} << 32)) {
    errno = ENOMEM;
    return nullptr;
  }
  char* block = static_cast<char*>(Allocate(size + alignment + kHeader));
  if (block == nullptr) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kHeader;
  char* aligned = reinterpret_cast<char*>((start + alignment - 1) & ~(uintptr_t{alignment} - 1));
  Header* header = HeaderOf(aligned);
  header->word = kShifted;
  header->back = static_cast<size_t>(aligned - block);
  return aligned;
}

bool PowerOfTwo(size_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  return Allocate(size);
}

void free(void* p) {
  if (p != nullptr) Release(p);
}

void* calloc(size_t count, size_t size) {
  size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = Allocate(total);
  if (p != nullptr) memset(p, 0, total);
  return p;
}

void* realloc(void* p, size_t size) {
  if (p == nullptr) return Allocate(size);
  const size_t usable = UsableSize(p);
  if (size <= usable && (size > kLargest || size >= usable / 2)) return p;
  void* moved = Allocate(size);
  if (moved == nullptr) return nullptr;
  memcpy(moved, p, size < usable ? size : usable);
  Release(p);
  return moved;
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (!PowerOfTwo(alignment)) {
    errno = EINVAL;
    return nullptr;
  }
  return AllocateAligned(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
  return aligned_alloc(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* p = AllocateAligned(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

size_t malloc_usable_size(void* p) {
  return p == nullptr ? 0 : UsableSize(p);
}

}  // extern "C"
