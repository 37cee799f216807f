// The sliding input window and its hash chains.
#include <algorithm>
#include <cstring>

#include "lzh/crc16.h"
#include "lzh/encode_internal.h"

namespace lzh::encode {

namespace {

constexpr uint32_t kHashBits = 14;   // chains of positions with the same 4-byte hash
constexpr uint32_t kHash3Bits = 12;  // the latest position per 3-byte hash
constexpr uint32_t kSmallHashBits = 8;
constexpr uint32_t kReadSize = 65536;
constexpr uint32_t kSlack = 8;  // bytes a comparison may read past the data

uint32_t BitsFor(uint32_t n) {
  uint32_t bits = 0;
  while (bits < 31 && (1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

MatchFinder::MatchFinder(const Shape& shape, ByteSource& source)
    : source_(source), dictSize_(1u << shape.dictBits) {}

bool MatchFinder::Start() {
  capacity_ = dictSize_ + kReadSize + kLookahead;
  buffer_.reset(new uint8_t[capacity_ + kSlack]);
  if (!Fill(0)) return false;
  // Most members are small files that end within the first read: tables sized to them cost
  // far less to clear than full ones.
  uint32_t chainBits = BitsFor(dictSize_);
  uint32_t hashBits = kHashBits;
  uint32_t hash3Bits = kHash3Bits;
  if (ended_) {
    uint32_t bits = std::max(BitsFor(filled_), kSmallHashBits);
    chainBits = std::min(chainBits, bits);
    hashBits = std::min(hashBits, bits);
    hash3Bits = std::min(hash3Bits, bits);
  }
  chainMask_ = (1u << chainBits) - 1;
  hashShift_ = 32 - hashBits;
  hash3Shift_ = 32 - hash3Bits;
  head_.assign(size_t{1} << hashBits, 0);
  head3_.assign(size_t{1} << hash3Bits, 0);
  chain_.resize(size_t{1} << chainBits);  // an entry is written before it is read
  return true;
}

bool MatchFinder::Refill(uint32_t position) {
  // Keep one window behind the position; everything older can no longer be matched.
  uint32_t keep = position > dictSize_ ? position - dictSize_ : 0;
  if (keep > base_) {
    uint32_t shift = keep - base_;
    std::memmove(buffer_.get(), buffer_.get() + shift, filled_ - shift);
    base_ = keep;
    filled_ -= shift;
  }
  uint32_t room = capacity_ - filled_;
  while (room > 0) {
    int32_t got = source_.Read(buffer_.get() + filled_, room);
    if (got < 0) return false;
    if (got == 0) {
      ended_ = true;
      break;
    }
    uint32_t n = static_cast<uint32_t>(got);
    if (n > UINT32_MAX - (base_ + filled_)) return false;  // sizes are 32 bits in the header
    crc_ = Crc16(crc_, buffer_.get() + filled_, n);
    filled_ += n;
    room -= n;
  }
  return true;
}

void MatchFinder::InsertRange(uint32_t p, uint32_t end) {
  uint32_t size = inputSize();
  uint32_t stop = std::min(end, size >= 4 ? size - 3 : 0);
  const uint8_t* bytes = &buffer_[p - base_];
  uint32_t* head = head_.data();
  uint32_t* head3 = head3_.data();
  uint16_t* links = chain_.data();
  uint32_t shift = hashShift_;
  uint32_t shift3 = hash3Shift_;
  uint32_t mask = chainMask_;
  for (; p < stop; ++p, ++bytes) {
    uint32_t key = Key4(bytes);
    uint32_t& slot = head[(key * kGolden) >> shift];
    uint32_t delta = slot ? p + 1 - slot : 0;
    links[p & mask] = static_cast<uint16_t>(delta <= 0xFFFF ? delta : 0);
    slot = p + 1;
    head3[((key & 0xFFFFFF) * kGolden) >> shift3] = p + 1;
  }
  for (; p < end && p + 3 <= size; ++p, ++bytes) head3[(Key3(bytes) * kGolden) >> shift3] = p + 1;
}

}  // namespace lzh::encode
