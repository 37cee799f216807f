// Mac makers of LZH archives store a file as MacBinary: a 128-byte header of Finder data, then
// the data fork and the resource fork, each padded to 128 bytes. Other systems want the data
// fork alone, so extraction keeps that (or the resource fork of a file that has no data fork)
// and drops the rest. The whole stream still goes through the decoder, whose CRC covers all of
// it.
#pragma once

#include <cstdint>

#include "lzh/header.h"
#include "lzh/io.h"

namespace lzhtool {

// Whether an entry's data may carry a MacBinary header at all: stored by a Mac maker (OS ID
// 'm') and long enough to hold one.
bool MayBeMacBinary(const lzh::Entry& entry);

// Passes the decoded data of an entry on to out, without its MacBinary wrapping when the first
// 128 bytes are a MacBinary header that agrees with the entry: zeros where the format has them,
// the entry's file name, fork lengths that add up to the entry's size, and a modification time
// within a time zone's offset of the entry's. Anything else is passed on whole.
class MacBinaryFilter final : public lzh::ByteSink {
 public:
  MacBinaryFilter(lzh::ByteSink& out, const lzh::Entry& entry) : out_(out), entry_(entry) {}
  bool Write(const uint8_t* data, uint32_t count) override;

 private:
  bool Judge();

  lzh::ByteSink& out_;
  const lzh::Entry& entry_;
  uint8_t header_[128] = {};
  uint32_t held_ = 0;  // header bytes collected so far
  bool judged_ = false;
  uint64_t remaining_ = 0;  // after judging: bytes still to pass on
};

}  // namespace lzhtool
