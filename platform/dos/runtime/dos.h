// The runtime's view of the machine: software interrupts through the glue in intglue.S, far
// memory through short asm sequences (GCC cannot address another segment from C++), and the
// program's own segments.
#pragma once

#include <cstdint>

namespace dos {

struct Regs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  uint16_t ds = 0, es = 0, flags = 0;

  uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(eax); }
  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  uint16_t bx() const { return static_cast<uint16_t>(ebx); }
  uint16_t cx() const { return static_cast<uint16_t>(ecx); }
  uint16_t dx() const { return static_cast<uint16_t>(edx); }
  bool carry() const { return (flags & 1) != 0; }
};

}  // namespace dos

extern "C" {
#define ZP_ASM_ENTRY __attribute__((regparm(0)))
ZP_ASM_ENTRY void __int10(dos::Regs*);
ZP_ASM_ENTRY void __int11(dos::Regs*);
ZP_ASM_ENTRY void __int16(dos::Regs*);
ZP_ASM_ENTRY void __int1a(dos::Regs*);
ZP_ASM_ENTRY void __int21(dos::Regs*);
// AX=4B00h; returns (AX << 1) | carry.
ZP_ASM_ENTRY uint32_t __exec(const char* program, void* parameterBlock);
ZP_ASM_ENTRY void __crit_handler();
// The last critical error since the previous call: 0x8000 | DOS error kind, or 0.
ZP_ASM_ENTRY uint16_t __crit_take();
extern uint16_t __psp_segment;
}

namespace dos {

// The data segment (DS = ES = SS).
inline uint16_t DataSegment() {
  uint16_t s;
  asm volatile("movw %%ds, %0" : "=r"(s));
  return s;
}
inline uint16_t CodeSegment() {
  uint16_t s;
  asm volatile("movw %%cs, %0" : "=r"(s));
  return s;
}

// Copies between near memory and seg:off; one rep movsb with ES or DS switched inside one asm
// statement, as GCC assumes both equal SS everywhere else.
inline void FarWrite(uint16_t seg, uint16_t off, const void* src, uint16_t n) {
  uint32_t di = off, si = reinterpret_cast<uint32_t>(src), cx = n;
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
               : "+D"(di), "+S"(si), "+c"(cx)
               : "r"(seg)
               : "memory");
}
inline void FarRead(uint16_t seg, uint16_t off, void* dst, uint16_t n) {
  uint32_t di = reinterpret_cast<uint32_t>(dst), si = off, cx = n;
  asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+D"(di), "+S"(si), "+c"(cx)
               : "r"(seg)
               : "memory");
}
inline uint8_t PeekB(uint16_t seg, uint16_t off) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(v) : "r"(seg), "r"(uint32_t{off}));
  return v;
}
inline uint16_t PeekW(uint16_t seg, uint16_t off) {
  uint16_t v;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0" : "=r"(v) : "r"(seg), "r"(uint32_t{off}));
  return v;
}
inline void PokeB(uint16_t seg, uint16_t off, uint8_t v) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
               :
               : "r"(seg), "r"(uint32_t{off}), "q"(v)
               : "memory");
}
inline void PokeW(uint16_t seg, uint16_t off, uint16_t v) {
  asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%k1)"
               :
               : "r"(seg), "r"(uint32_t{off}), "r"(v)
               : "memory");
}

inline void Int21(Regs& r) {
  __int21(&r);
}

// Writes straight to a DOS handle (the runtime's own messages: out of memory, aborts).
void WriteHandle(uint16_t handle, const char* text, uint16_t length);
[[noreturn]] void Terminate(uint8_t code);
[[noreturn]] void Die(const char* message);

// The program's bounds in near memory, for the size report and the free-memory figure.
uint16_t HeapFree();

}  // namespace dos
