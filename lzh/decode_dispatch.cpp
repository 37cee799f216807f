// Decode(): picks the decoder for a method, gives it its window, and settles the status.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "lzh/codec.h"
#include "lzh/decode_internal.h"

namespace lzh {
namespace {

enum class Kind : uint8_t { kStored, kDirectory, kSpaces, kLz5Dictionary };

struct MethodInfo {
  char id[6];
  Method method;
  Kind kind;
  uint8_t windowBits;
  uint16_t start;  // ring index of the first output byte
  DecoderFn run;
};

// LArc addresses its dictionary by absolute ring index, so its methods keep LArc's starting
// point (window size minus the longest match); the others (start 0) address backwards from the
// output.
constexpr MethodInfo kMethods[] = {
    {"-lh0-", Method::kLh0, Kind::kStored, 0, 0, nullptr},
    {"-lh1-", Method::kLh1, Kind::kSpaces, 12, 0, DecodeLh1},
    {"-lh4-", Method::kLh4, Kind::kSpaces, 13, 0, DecodeLh5},
    {"-lh5-", Method::kLh5, Kind::kSpaces, 13, 0, DecodeLh5},
    {"-lh6-", Method::kLh6, Kind::kSpaces, 15, 0, DecodeLh5},
    {"-lh7-", Method::kLh7, Kind::kSpaces, 16, 0, DecodeLh5},
    {"-lzs-", Method::kLzs, Kind::kSpaces, 11, 2048 - 17, DecodeLzs},
    {"-lz5-", Method::kLz5, Kind::kLz5Dictionary, 12, 4096 - 18, DecodeLz5},
    {"-lz4-", Method::kLz4, Kind::kStored, 0, 0, nullptr},
    {"-lhd-", Method::kLhd, Kind::kDirectory, 0, 0, nullptr},
};

constexpr uint32_t kBufferSize = 4096;

// The real-mode DOS build has about 50 KB of near heap: it defines ZP_LZH_MAX_WINDOW_BITS as 13,
// and methods with larger windows (-lh6-, -lh7-) are unsupported there.
#ifndef ZP_LZH_MAX_WINDOW_BITS
#define ZP_LZH_MAX_WINDOW_BITS 16
#endif

const MethodInfo* FindMethod(Method method) {
  for (const MethodInfo& info : kMethods) {
    if (info.method == method) return &info;
  }
  return nullptr;
}

// Reads and drops count bytes.
DecodeStatus SkipData(ByteSource& source, FileSize count) {
  uint8_t buffer[256];
  while (count > 0) {
    int32_t got =
        source.Read(buffer, count < sizeof buffer ? static_cast<uint32_t>(count) : sizeof buffer);
    if (got < 0) return DecodeStatus::kReadError;
    if (got == 0) return DecodeStatus::kTruncated;
    count -= static_cast<uint32_t>(got);
  }
  return DecodeStatus::kOk;
}

DecodeStatus CopyStored(ByteSource& source, FileSize packedSize, FileSize originalSize,
                        ByteSink& sink, uint16_t& crc) {
  if (packedSize > originalSize) return DecodeStatus::kCorrupt;
  std::vector<uint8_t> buffer(packedSize < kBufferSize ? static_cast<uint32_t>(packedSize)
                                                       : kBufferSize);
  uint16_t value = 0;
  for (FileSize left = packedSize; left > 0;) {
    uint32_t want = left < kBufferSize ? static_cast<uint32_t>(left) : kBufferSize;
    int32_t got = source.Read(buffer.data(), want);
    if (got < 0) return DecodeStatus::kReadError;
    if (got == 0) return DecodeStatus::kTruncated;
    auto count = static_cast<uint32_t>(got);
    value = Crc16(value, buffer.data(), count);
    if (!sink.Write(buffer.data(), count)) return DecodeStatus::kWriteError;
    left -= count;
  }
  if (packedSize < originalSize) return DecodeStatus::kTruncated;
  crc = value;
  return DecodeStatus::kOk;
}

}  // namespace

Method MethodFromId(std::string_view id) {
  for (const MethodInfo& info : kMethods) {
    if (id == info.id) return info.method;
  }
  return Method::kUnsupported;
}

const char* DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::kOk:
      return "ok";
    case DecodeStatus::kUnsupportedMethod:
      return "unsupported method";
    case DecodeStatus::kCorrupt:
      return "corrupt compressed data";
    case DecodeStatus::kTruncated:
      return "compressed data ends early";
    case DecodeStatus::kReadError:
      return "read error";
    case DecodeStatus::kWriteError:
      return "write error";
  }
  return "unknown error";
}

DecodeStatus Decode(Method method, ByteSource& source, FileSize packedSize, FileSize originalSize,
                    ByteSink& sink, uint16_t& crc) {
  crc = 0;
  const MethodInfo* info = FindMethod(method);
  if (info == nullptr || info->windowBits > ZP_LZH_MAX_WINDOW_BITS) {
    // Stepping over the data lets a reader of a plain stream go on to the next member.
    SkipData(source, packedSize);
    return DecodeStatus::kUnsupportedMethod;
  }
  if (info->kind == Kind::kStored) return CopyStored(source, packedSize, originalSize, sink, crc);
  if (info->kind == Kind::kDirectory && originalSize != 0) return DecodeStatus::kCorrupt;
  // Empty members of a compressing method exist (LHarc wrote them); they have nothing to decode.
  if (originalSize == 0) return SkipData(source, packedSize);

  const uint32_t windowSize = 1u << info->windowBits;
  // LArc's methods address the ring by index, so theirs is their window, filled as LArc fills
  // it. The others have twice their window where matches are copied in pieces (see
  // OutputWindow), unless the member is smaller than the window.
  const bool preset = info->start != 0;
  uint32_t ringSize = windowSize;
  if (kCopyPiece > 0 && !preset && originalSize + kCopyPiece > windowSize) ringSize *= 2;
  std::unique_ptr<uint8_t[]> memory(new uint8_t[kBufferSize + ringSize + kCopyPiece]);
  uint8_t* ring = memory.get() + kBufferSize;
  if (info->kind == Kind::kLz5Dictionary) {
    FillLz5Dictionary(ring);
  } else if (preset) {
    std::memset(ring, ' ', ringSize);
  }
  BitReader in(source, packedSize, memory.get(), kBufferSize);
  OutputWindow out(ring, ringSize, windowSize, info->start, preset, sink, originalSize);
  DecodeStatus status = info->run(in, out, info->windowBits);
  if (in.ReadFailed()) return DecodeStatus::kReadError;
  if (status != DecodeStatus::kOk) return status;
  if (!out.Finish()) return DecodeStatus::kWriteError;
  crc = out.Crc();
  // Leave the source at the end of the member, where the next header starts.
  if (!in.DrainRest()) return in.ReadFailed() ? DecodeStatus::kReadError : DecodeStatus::kTruncated;
  return DecodeStatus::kOk;
}

}  // namespace lzh
