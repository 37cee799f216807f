// Decoding and encoding of member data.
#pragma once

#include <cstdint>
#include <string_view>

#include "lzh/io.h"

namespace lzh {

enum class Method { kLh0, kLh1, kLh4, kLh5, kLh6, kLh7, kLzs, kLz5, kLz4, kLhd, kUnsupported };

Method MethodFromId(std::string_view id);

enum class DecodeStatus {
  kOk,
  kUnsupportedMethod,
  kCorrupt,    // the stream is malformed
  kTruncated,  // the stream ended before originalSize bytes came out
  kReadError,
  kWriteError,
};

const char* DecodeStatusText(DecodeStatus status);

// Decodes packedSize bytes from source into exactly originalSize bytes to sink, and the CRC-16
// of what came out (a final match that runs past originalSize is cut there; the caller's CRC
// check decides). Works through fixed windows; never holds the whole member. After kOk and
// kUnsupportedMethod the source stands at the end of the packed data (the next header).
DecodeStatus Decode(Method method, ByteSource& source, FileSize packedSize, FileSize originalSize,
                    ByteSink& sink, uint16_t& crc);

struct EncodeResult {
  FileSize originalSize = 0;
  FileSize packedSize = 0;
  uint16_t crc = 0;
  bool ok = false;
};

// Encodes everything source yields with -lh5-, -lh6- or -lh7- (or stores it for -lh0-).
EncodeResult Encode(Method method, ByteSource& source, ByteSink& sink);

}  // namespace lzh
