// memcpy and memmove of the musl build against a byte-by-byte copy: every length up to past the
// largest short copy and a few long ones, at every alignment, and for memmove every overlap in
// both directions. The program exits non-zero and names the first case that differs.
#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kLengths[] = {0,  1,  2,  3,  4,  5,  7,   8,   9,   15,  16,  17,   31,  32,
                               33, 47, 63, 64, 65, 66, 100, 127, 128, 129, 255, 4096, 4099};
constexpr size_t kArea = 4099 + 200;

unsigned char area[kArea];
unsigned char expected[kArea];

void Fill() {
  for (size_t i = 0; i < kArea; ++i) area[i] = static_cast<unsigned char>(i * 7 + i / 251);
}

// What memmove must leave: the source as it was before the copy, at the target.
void Expect(size_t to, size_t from, size_t count) {
  for (size_t i = 0; i < kArea; ++i) expected[i] = area[i];
  for (size_t i = 0; i < count; ++i) expected[to + i] = area[from + i];
}

bool Same(const char* what, size_t to, size_t from, size_t count) {
  for (size_t i = 0; i < kArea; ++i) {
    if (area[i] != expected[i]) {
      printf("%s to %zu from %zu count %zu: byte %zu is %u, not %u\n", what, to, from, count, i,
             area[i], expected[i]);
      return false;
    }
  }
  return true;
}

// Through a pointer the compiler cannot see through, so that the call is made.
using CopyFunction = void* (*)(void*, const void*, size_t);
CopyFunction volatile copy = memcpy;
CopyFunction volatile move = memmove;

// One call of what on a freshly filled area, checked against the byte-by-byte copy.
bool Copies(const char* what, CopyFunction volatile& function, size_t to, size_t from,
            size_t count) {
  Fill();
  Expect(to, from, count);
  if (function(area + to, area + from, count) != area + to) {
    printf("%s did not return its target\n", what);
    return false;
  }
  return Same(what, to, from, count);
}

}  // namespace

int main() {
  for (size_t count : kLengths) {
    // memcpy between separate ranges, at each alignment of both ends.
    for (size_t from = 0; from < 16; ++from) {
      for (size_t to = 0; to < 16; ++to) {
        const size_t target = count + 40 + to;
        if (target + count > kArea) continue;
        if (!Copies("memcpy", copy, target, from, count)) return 1;
      }
    }
    // memmove with the target before, on or after the source, overlapping or not.
    for (int shift = -70; shift <= 70; ++shift) {
      const size_t from = 80;
      const size_t to = static_cast<size_t>(static_cast<int>(from) + shift);
      if (to + count > kArea || from + count > kArea) continue;
      if (!Copies("memmove", move, to, from, count)) return 1;
    }
  }
  printf("memcpy and memmove agree with a byte-by-byte copy\n");
  return 0;
}
