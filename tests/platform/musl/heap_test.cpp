// Checks the heap of the musl programs: alignment, sizes, blocks that never overlap, memory
// handed out again after free (dirty, so that calloc must clear it), realloc, aligned blocks,
// bad requests, and several threads allocating and freeing at once. Exits non-zero on a fault.
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <thread>
#include <vector>

namespace {

int failures = 0;

void Check(bool ok, const char* what, size_t detail) {
  if (ok) return;
  ++failures;
  fprintf(stderr, "FAILED: %s (%zu)\n", what, detail);
}

uint8_t PatternByte(size_t seed, size_t i) {
  return static_cast<uint8_t>(seed * 131 + i * 7 + 1);
}

void Fill(void* p, size_t size, size_t seed) {
  auto* bytes = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < size; ++i) bytes[i] = PatternByte(seed, i);
}

bool Holds(const void* p, size_t size, size_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != PatternByte(seed, i)) return false;
  }
  return true;
}

// Around every class boundary, the largest class, and mappings of their own.
const size_t kSizes[] = {0,     1,     15,     16,     17,     127,     128,    129,
                         160,   161,   255,    256,    257,    4095,    4096,   65536,
                         65537, 98305, 262143, 262144, 262145, 1 << 20, 5 << 20};

void SizesAlignmentAndReuse() {
  std::vector<void*> blocks;
  for (size_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < sizeof kSizes / sizeof kSizes[0]; ++i) {
      const size_t size = kSizes[i];
      void* p = malloc(size);
      Check(p != nullptr, "malloc", size);
      if (p == nullptr) continue;
      Check(reinterpret_cast<uintptr_t>(p) % 16 == 0, "16-byte alignment", size);
      Check(malloc_usable_size(p) >= size, "usable size", size);
      Fill(p, size, i);
      blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      Check(Holds(blocks[i], kSizes[i], i), "contents kept beside other blocks", kSizes[i]);
      free(blocks[i]);
    }
    blocks.clear();
    // The freed blocks are dirty: calloc must clear what it hands out again.
    for (size_t size : kSizes) {
      auto* p = static_cast<uint8_t*>(calloc(1, size));
      Check(p != nullptr, "calloc", size);
      bool zero = true;
      for (size_t b = 0; p != nullptr && b < size; ++b) zero = zero && p[b] == 0;
      Check(zero, "calloc clears reused memory", size);
      free(p);
    }
  }
}

void Realloc() {
  const size_t steps[] = {1, 40, 200, 5000, 300000, 70000, 100, 3, 2 << 20, 10};
  void* p = nullptr;
  size_t kept = 0;
  for (size_t size : steps) {
    void* q = realloc(p, size);
    Check(q != nullptr, "realloc", size);
    if (q == nullptr) break;
    const size_t common = kept < size ? kept : size;
    Check(Holds(q, common, 9), "realloc keeps the contents", size);
    Fill(q, size, 9);
    p = q;
    kept = size;
  }
  free(p);
}

void Aligned() {
  for (size_t alignment = 32; alignment <= 8192; alignment *= 2) {
    for (size_t size : {size_t{1}, size_t{100}, size_t{5000}, size_t{300000}}) {
      void* p = aligned_alloc(alignment, size);
      Check(p != nullptr && reinterpret_cast<uintptr_t>(p) % alignment == 0, "aligned_alloc",
            alignment);
      if (p == nullptr) continue;
      Check(malloc_usable_size(p) >= size, "usable size of an aligned block", size);
      Fill(p, size, alignment);
      void* q = nullptr;
      Check(posix_memalign(&q, alignment, size) == 0 &&
                reinterpret_cast<uintptr_t>(q) % alignment == 0,
            "posix_memalign", alignment);
      Check(Holds(p, size, alignment), "aligned block kept", size);
      free(p);
      free(q);
    }
  }
  errno = 0;
  Check(aligned_alloc(24, 10) == nullptr && errno == EINVAL, "alignment not a power of two", 24);
  void* q = nullptr;
  Check(posix_memalign(&q, 4, 10) == EINVAL, "alignment below a pointer's size", 4);
  // Through a volatile, so that the compiler does not refuse the sizes it can see.
  volatile size_t huge = SIZE_MAX / 2;
  errno = 0;
  Check(calloc(huge, 4) == nullptr && errno == ENOMEM, "calloc size overflow", 0);
  errno = 0;
  Check(malloc(huge * 2 - 8) == nullptr && errno == ENOMEM, "malloc of more than there is", 0);
  free(nullptr);
}

// Each thread keeps a set of live blocks with its own pattern in them and checks a block's
// pattern before freeing it: a block handed to two threads at once shows as a broken pattern.
void Threads() {
  constexpr int kThreads = 4;
  std::vector<int> broken(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &broken] {
      uint32_t random = 12345u + static_cast<uint32_t>(t);
      struct Live {
        void* p;
        size_t size;
        size_t seed;
      };
      std::vector<Live> live(64, Live{nullptr, 0, 0});
      for (int i = 0; i < 40000; ++i) {
        random = random * 1103515245u + 12345u;
        Live& slot = live[(random >> 8) % live.size()];
        if (slot.p != nullptr) {
          if (!Holds(slot.p, slot.size, slot.seed)) ++broken[t];
          free(slot.p);
          slot.p = nullptr;
        } else {
          slot.size = (random >> 12) % 3000;
          slot.seed = static_cast<size_t>(t) * 100000 + static_cast<size_t>(i);
          slot.p = malloc(slot.size);
          if (slot.p != nullptr) Fill(slot.p, slot.size, slot.seed);
        }
      }
      for (Live& slot : live) {
        if (slot.p != nullptr && !Holds(slot.p, slot.size, slot.seed)) ++broken[t];
        free(slot.p);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) Check(broken[t] == 0, "blocks of one thread kept", t);
}

}  // namespace

int main() {
  SizesAlignmentAndReuse();
  Realloc();
  Aligned();
  Threads();
  if (failures == 0) printf("heap: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
