// Byte streams between the codecs and whatever holds the data (a file, a buffer, a pipe).
// The library does no I/O of its own; the tools connect these to platform.h files.
#pragma once

#include <cstdint>

namespace lzh {

// Sizes of members and offsets in archives. The real-mode DOS build keeps them in 32 bits, as
// its files do, and defines ZP_FILE_BITS as 32; the host's are 64 bits wide.
#if defined(ZP_FILE_BITS) && ZP_FILE_BITS == 32
using FileSize = uint32_t;
#else
using FileSize = uint64_t;
#endif

class ByteSource {
 public:
  // Reads up to count bytes; returns how many were read (0 at the end), or -1 on a read error.
  virtual int32_t Read(uint8_t* buffer, uint32_t count) = 0;

 protected:
  ~ByteSource() = default;
};

class ByteSink {
 public:
  // Writes all count bytes; false on a write error.
  virtual bool Write(const uint8_t* buffer, uint32_t count) = 0;

 protected:
  ~ByteSink() = default;
};

}  // namespace lzh
