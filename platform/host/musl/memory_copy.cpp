// memcpy and memmove for a program linked with musl on x86-64. musl's own copy moves the bytes
// up to an 8-byte boundary one instruction each, then the rest with "rep movsq": tens of cycles
// for the few bytes at a time that the archiver copies while it parses each header it passes
// (a field, a name, a piece out of its read buffer). These copy up to 64 bytes with a few
// overlapping loads and stores, and leave longer copies to "rep movsb", which the processor
// runs fast.
//
// Defining both keeps musl's memcpy out of the link: its memmove is the only other part of
// musl that refers to it.
#include <stddef.h>
#include <stdint.h>

namespace {

struct Bytes16 {
  uint64_t low, high;
};

template <typename T>
inline T Load(const unsigned char* from) {
  T value;
  __builtin_memcpy(&value, from, sizeof value);  // constant size: a plain load, no call
  return value;
}

template <typename T>
inline void Store(unsigned char* to, T value) {
  __builtin_memcpy(to, &value, sizeof value);
}

// The first and the last sizeof(T) bytes of count (sizeof(T) to 2 * sizeof(T)), both loaded
// before either is stored.
template <typename T>
inline void CopyEnds(unsigned char* to, const unsigned char* from, size_t count) {
  const auto a = Load<T>(from), b = Load<T>(from + count - sizeof(T));
  Store(to, a);
  Store(to + count - sizeof(T), b);
}

// Up to 64 bytes, every load made before the first store, so that overlapping ranges copy as
// memmove must.
inline void CopySmall(unsigned char* to, const unsigned char* from, size_t count) {
  if (count >= 32) {
    const auto a = Load<Bytes16>(from), b = Load<Bytes16>(from + 16);
    const auto c = Load<Bytes16>(from + count - 32), d = Load<Bytes16>(from + count - 16);
    Store(to, a);
    Store(to + 16, b);
    Store(to + count - 32, c);
    Store(to + count - 16, d);
  } else if (count >= 16) {
    CopyEnds<Bytes16>(to, from, count);
  } else if (count >= 8) {
    CopyEnds<uint64_t>(to, from, count);
  } else if (count >= 4) {
    CopyEnds<uint32_t>(to, from, count);
  } else if (count >= 2) {
    CopyEnds<uint16_t>(to, from, count);
  } else if (count == 1) {
    *to = *from;
  }
}

inline void CopyForward(unsigned char* to, const unsigned char* from, size_t count) {
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
}

}  // namespace

extern "C" {

void* memcpy(void* __restrict to, const void* __restrict from, size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (count <= 64) {
    CopySmall(out, in, count);
  } else {
    CopyForward(out, in, count);
  }
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (count <= 64) {
    CopySmall(out, in, count);
  } else if (out <= in || out >= in + count) {
    // A forward copy is right whenever the target does not start inside the source.
    CopyForward(out, in, count);
  } else {
    // From the last byte down, with the direction flag set for this one instruction.
    unsigned char* last = out + count - 1;
    const unsigned char* lastIn = in + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(last), "+S"(lastIn), "+c"(count) : : "memory");
  }
  return to;
}

}  // extern "C"
