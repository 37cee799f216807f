// The key decoder on any bytes at any times. Input: the bytes as the terminal would send them;
// 0xFF followed by a byte n lets n milliseconds pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/host/keys_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Drain(platform::host::KeyDecoder& d) {
  uint16_t key;
  while (d.Next(key)) {
    Check(key != 0);
    // An extended key (ASCII 0) has a scan code of the keyboard BIOS: up to Alt-Del's 0xA3.
    if ((key & 0xFF) == 0) Check((key >> 8) >= 0x01 && (key >> 8) <= 0xA3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::host::KeyDecoder;
  KeyDecoder d;
  uint32_t now = 0xFFFFFF00u;  // the clock wraps during long inputs
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      now += data[++i];
      d.Timeout(now);
      continue;
    }
    d.Push(data[i], now);
    Check(d.Ready() <= KeyDecoder::kMaxKeys);
    if (d.Waiting()) Check(d.Deadline() == now + KeyDecoder::kEscapeTimeoutMs);
    if (i % 64 == 0) Drain(d);
  }
  d.Timeout(now + KeyDecoder::kEscapeTimeoutMs);
  Check(!d.Waiting());
  Drain(d);
  return 0;
}
