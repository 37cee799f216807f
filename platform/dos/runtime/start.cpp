// C++ start-up: heap, static constructors, the command tail split into argv, then main.
#include "platform/dos/runtime/dos.h"

int main(int argc, char** argv);

extern "C" {
uint16_t __psp_segment;
using InitFunction = void (*)();
extern InitFunction __init_array_start[];
extern InitFunction __init_array_end[];
void __heap_init();
ZP_ASM_ENTRY int __rt_start();
}

namespace {

constexpr int kMaxArgs = 32;
char tail[128];
char* args[kMaxArgs + 1];

// The tail at PSP:80h is a length byte and at most 127 characters; DS is not the PSP, so it
// comes over with a far copy. Words are separated by blanks and tabs, as DOS programs take them.
int SplitTail() {
  uint8_t length = dos::PeekB(__psp_segment, 0x80);
  if (length > 126) length = 126;
  dos::FarRead(__psp_segment, 0x81, tail, length);
  tail[length] = 0;
  static char program[] = "";
  int argc = 0;
  args[argc++] = program;
  char* p = tail;
  while (*p != 0 && argc < kMaxArgs) {
    while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
    if (*p == 0) break;
    args[argc++] = p;
    while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\r') ++p;
  }
  while (*p != 0) {
    if (*p == '\r') *p = 0;
    ++p;
  }
  args[argc] = nullptr;
  return argc;
}

}  // namespace

extern "C" int __rt_start() {
  __heap_init();
  for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)();
  int argc = SplitTail();
  return main(argc, args);
}
