// The near heap between the end of .bss and the stack: an address-ordered first-fit free list
// with coalescing. Blocks are 8-aligned; an 8-byte header before each keeps its size. Running out
// is fatal, as operator new may never return null in a build without exceptions.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dos/runtime/dos.h"

extern "C" {
extern char __heap_start[];
extern char __heap_end[];
void __heap_init();
void* malloc(size_t size);
void free(void* p);
}

namespace {

struct Chunk {
  uint32_t size;  // whole chunk, header included, multiple of 8
  Chunk* next;    // free list only
};
constexpr uint32_t kHeader = 8;

Chunk* freeList;

uint32_t Rounded(size_t size) {
  return (static_cast<uint32_t>(size) + kHeader + 7) & ~7u;
}

}  // namespace

extern "C" void __heap_init() {
  freeList = reinterpret_cast<Chunk*>(__heap_start);
  freeList->size = static_cast<uint32_t>(__heap_end - __heap_start) & ~7u;
  freeList->next = nullptr;
}

extern "C" void* malloc(size_t size) {
  if (size >= 0x10000) return nullptr;
  uint32_t need = Rounded(size == 0 ? 1 : size);
  for (Chunk** link = &freeList; *link != nullptr; link = &(*link)->next) {
    Chunk* c = *link;
    if (c->size < need) continue;
    if (c->size - need >= 16) {
      auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(c) + need);
      rest->size = c->size - need;
      rest->next = c->next;
      *link = rest;
      c->size = need;
    } else {
      *link = c->next;
    }
    return reinterpret_cast<char*>(c) + kHeader;
  }
  return nullptr;
}

extern "C" void free(void* p) {
  if (p == nullptr) return;
  auto* c = reinterpret_cast<Chunk*>(static_cast<char*>(p) - kHeader);
  Chunk** link = &freeList;
  while (*link != nullptr && *link < c) link = &(*link)->next;
  Chunk* after = *link;
  c->next = after;
  *link = c;
  if (after != nullptr && reinterpret_cast<char*>(c) + c->size == reinterpret_cast<char*>(after)) {
    c->size += after->size;
    c->next = after->next;
  }
  if (link != &freeList) {
    // link points at the previous chunk's next field, which sits 4 bytes into it.
    auto* before = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(link) - offsetof(Chunk, next));
    if (reinterpret_cast<char*>(before) + before->size == reinterpret_cast<char*>(c)) {
      before->size += c->size;
      before->next = c->next;
    }
  }
}

uint16_t dos::HeapFree() {
  uint32_t largest = 0;
  for (Chunk* c = freeList; c != nullptr; c = c->next)
    if (c->size > largest) largest = c->size;
  return static_cast<uint16_t>(largest > kHeader ? largest - kHeader : 0);
}

namespace {
void* Allocate(size_t size) {
  void* p = malloc(size);
  if (p == nullptr) dos::Die("Out of memory");
  return p;
}
}  // namespace

namespace std {
const nothrow_t nothrow{};
}

void* operator new(size_t size) {
  return Allocate(size);
}
void* operator new[](size_t size) {
  return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return malloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return malloc(size);
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete[](void* p) noexcept {
  free(p);
}
void operator delete(void* p, size_t) noexcept {
  free(p);
}
void operator delete[](void* p, size_t) noexcept {
  free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  free(p);
}
