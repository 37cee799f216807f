// What libstdc++ and the C++ ABI expect of a hosted runtime, cut to this program: static
// destructors never run (the program ends through DOS), and every library error is fatal.
#include <cstddef>
#include <cstdint>

#include "platform/dos/runtime/dos.h"

extern "C" {
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}
[[noreturn]] void __cxa_pure_virtual() {
  dos::Die("Pure virtual call");
}
[[noreturn]] void abort() {
  dos::Die("Abnormal program termination");
}
}

void dos::WriteHandle(uint16_t handle, const char* text, uint16_t length) {
  Regs r;
  r.eax = 0x4000;
  r.ebx = handle;
  r.ecx = length;
  r.edx = reinterpret_cast<uint32_t>(text);
  r.ds = DataSegment();
  Int21(r);
}

void dos::Terminate(uint8_t code) {
  Regs r;
  r.eax = 0x4C00u | code;
  Int21(r);
  for (;;) {
  }
}

void dos::Die(const char* message) {
  uint16_t n = 0;
  while (message[n] != 0) ++n;
  WriteHandle(2, message, n);
  WriteHandle(2, "\r\n", 2);
  Terminate(255);
}

namespace std {
[[noreturn]] void __throw_length_error(const char*) {
  dos::Die("Length error");
}
[[noreturn]] void __throw_logic_error(const char*) {
  dos::Die("Logic error");
}
[[noreturn]] void __throw_out_of_range(const char*) {
  dos::Die("Out of range");
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  dos::Die("Out of range");
}
[[noreturn]] void __throw_invalid_argument(const char*) {
  dos::Die("Invalid argument");
}
[[noreturn]] void __throw_bad_alloc() {
  dos::Die("Out of memory");
}
[[noreturn]] void __throw_bad_array_new_length() {
  dos::Die("Out of memory");
}
[[noreturn]] void __throw_bad_function_call() {
  dos::Die("Bad function call");
}
[[noreturn]] void __throw_bad_optional_access() {
  dos::Die("Bad optional access");
}
}  // namespace std
