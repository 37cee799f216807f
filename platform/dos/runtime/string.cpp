// The <cstring> functions GCC and the core call. Built with -fno-tree-loop-distribute-patterns
// so that these loops are not turned back into calls to themselves.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  // rep movsb advances d and src and runs n down to zero, so all three are in-out operands, while
  // dst stays intact for the return.
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  void* d = dst;
  // stosb stores AL only, so just the low byte of c counts: 0x120 fills with 0x20.
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  // Copying upwards is right when dst is at or below src, or past its end; with dst = src + 1 it
  // would smear the first byte over the rest. An n of zero always returns here, so n - 1 below
  // cannot wrap.
  if (dst <= src || static_cast<const char*>(src) + n <= dst) return memcpy(dst, src, n);
  // Backwards, with the direction flag set and cleared inside one statement.
  char* d = static_cast<char*>(dst) + n - 1;
  const char* s = static_cast<const char*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  auto* p = static_cast<const unsigned char*>(a);
  auto* q = static_cast<const unsigned char*>(b);
  // Bytes compare unsigned, so 0x80 ranks above 0x7F.
  for (; n != 0; --n, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  for (; n != 0; --n, ++p)
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  return nullptr;
}

size_t strlen(const char* s) {
  const char* p = s;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - s);
}

int strcmp(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int strncmp(const char* a, const char* b, size_t n) {
  for (; n != 0; --n, ++a, ++b) {
    if (*a != *b) return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
    if (*a == 0) break;
  }
  return 0;
}

char* strchr(const char* s, int c) {
  for (;; ++s) {
    // The match is tested before the terminator, so a c of 0 finds the end of the string.
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
    if (*s == 0) return nullptr;
  }
}

}  // extern "C"
