// Encode: -lh0- stores, -lh5-/-lh6-/-lh7- parse the input lazily into literals and matches.
#include <algorithm>
#include <cstdint>

#include "lzh/codec.h"
#include "lzh/crc16.h"
#include "lzh/encode_internal.h"

namespace lzh {

namespace {

using encode::BlockCoder;
using encode::kMinMatch;
using encode::MatchFinder;

// Search effort, tuned on text, source code and binaries: longer chains buy little in these
// windows, and a match this long is taken without looking further.
constexpr uint32_t kChain = 96;
constexpr uint32_t kNice = 128;
// The lazy look one byte ahead is skipped after a match this long, and made with a short
// chain (shorter still after a fairly long match): it seldom finds a longer match, and
// proving there is none costs a walk down the chain.
constexpr uint32_t kLazy = 64;
constexpr uint32_t kLazyChain = 16;
constexpr uint32_t kGood = 24;
// Literal runs this long start the skipping over incompressible data; it grows to kMaxSkip.
constexpr uint32_t kSkipAfter = 128;
constexpr uint32_t kMaxSkip = 32;

EncodeResult Store(ByteSource& source, ByteSink& sink) {
  EncodeResult result;
  uint8_t buffer[16384];
  for (;;) {
    int32_t got = source.Read(buffer, sizeof buffer);
    if (got < 0) return {};
    if (got == 0) break;
    uint32_t n = static_cast<uint32_t>(got);
    if (n > UINT32_MAX - result.originalSize) return {};
    if (!sink.Write(buffer, n)) return {};
    result.crc = Crc16(result.crc, buffer, n);
    result.originalSize += n;
  }
  result.packedSize = result.originalSize;
  result.ok = true;
  return result;
}

// A short match far back can cost more than the bytes it replaces.
bool Pays(const BlockCoder& coder, const MatchFinder& finder, uint32_t position, uint32_t length,
          uint32_t distance) {
  if (length > 5) return true;
  uint32_t literalBits = 0;
  for (uint32_t i = 0; i < length; ++i) literalBits += coder.LiteralBits(finder.At(position + i));
  return coder.MatchBits(length, distance) < literalBits;
}

// Whether a literal and then the match one byte later beat the match here, over the same span
// (bytes beyond the shorter choice priced as average literals).
bool LaterIsBetter(const BlockCoder& coder, uint8_t literal, uint32_t length, uint32_t distance,
                   uint32_t laterLength, uint32_t laterDistance) {
  uint32_t span = length > laterLength + 1 ? length : laterLength + 1;
  uint32_t average = coder.AverageLiteralBits();
  uint32_t now = coder.MatchBits(length, distance) + (span - length) * average;
  uint32_t later = coder.LiteralBits(literal) + coder.MatchBits(laterLength, laterDistance) +
                   (span - 1 - laterLength) * average;
  return later < now;
}

bool Compress(const encode::Shape& shape, ByteSource& source, ByteSink& sink,
              EncodeResult& result) {
  MatchFinder finder(shape, source);
  if (!finder.Start()) return false;
  encode::BitWriter out(sink);
  // A match or a literal covers at least one byte, so an input that is all in the buffer
  // needs no more symbols than it has bytes.
  BlockCoder coder(shape, out, finder.ended() ? finder.inputSize() : encode::kMaxBlockSymbols);
  uint32_t position = 0;
  uint32_t literalRun = 0;
  for (;;) {
    // A sink that refuses (a full disk, or a caller that has seen enough) ends the work.
    if (!finder.Fill(position) || out.failed()) return false;
    if (finder.Available(position) == 0) break;
    uint32_t distance = 0;
    uint32_t length = finder.Find(position, kChain, kNice, distance, 0, &coder);
    if (length && !Pays(coder, finder, position, length, distance)) length = 0;
    while (length && length < kLazy) {
      if (!finder.Fill(position + 1)) return false;
      uint32_t laterDistance = 0;
      uint32_t chain = length >= kGood ? kLazyChain / 2 : kLazyChain;
      uint32_t later = finder.Find(position + 1, chain, kNice, laterDistance, length, &coder);
      if (!later ||
          !LaterIsBetter(coder, finder.At(position), length, distance, later, laterDistance))
        break;
      coder.Literal(finder.At(position));
      ++position;
      length = later;
      distance = laterDistance;
    }
    if (length) {
      coder.Match(length, distance);
      position += length;
      finder.InsertUpTo(position);
      literalRun = 0;
      continue;
    }
    coder.Literal(finder.At(position));
    ++position;
    // Data that has gone long without a match is likely incompressible (packed or random);
    // searching ever fewer of its positions keeps it from costing more than text does.
    if (++literalRun < kSkipAfter) continue;
    uint32_t skip = std::min((literalRun - kSkipAfter) / 16 + 1, kMaxSkip);
    skip = std::min(skip, finder.Available(position));
    for (uint32_t i = 0; i < skip; ++i) coder.Literal(finder.At(position + i));
    position += skip;
    literalRun += skip;
    finder.SkipTo(position);
  }
  coder.Finish();
  out.Finish();
  if (out.failed()) return false;
  result.originalSize = finder.inputSize();
  result.packedSize = out.bytesWritten();
  result.crc = finder.crc();
  return true;
}

}  // namespace

EncodeResult Encode(Method method, ByteSource& source, ByteSink& sink) {
  static constexpr encode::Shape kLh5{13, 14, 4};
  static constexpr encode::Shape kLh6{15, 16, 5};
  static constexpr encode::Shape kLh7{16, 17, 5};
  const encode::Shape* shape = nullptr;
  switch (method) {
    case Method::kLh0:
      return Store(source, sink);
    case Method::kLh5:
      shape = &kLh5;
      break;
    case Method::kLh6:
      shape = &kLh6;
      break;
    case Method::kLh7:
      shape = &kLh7;
      break;
    default:
      return {};
  }
  EncodeResult result;
  result.ok = Compress(*shape, source, sink, result);
  if (!result.ok) return {};
  return result;
}

}  // namespace lzh
