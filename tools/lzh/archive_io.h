// Platform files as the library's byte streams, and the walk over an archive's headers.
#pragma once

#include <cstdint>
#include <memory>

#include "lzh/header.h"
#include "lzh/io.h"
#include "platform/platform.h"

namespace lzhtool {

// Buffered reading of a file. A seek that lands inside the buffer costs no system call, so
// walking the headers of an archive of small entries reads it in a few large blocks.
class FileSource final : public lzh::ByteSource {
 public:
  explicit FileSource(platform::File file);
  int32_t Read(uint8_t* buffer, uint32_t count) override;
  void SeekTo(lzh::FileSize offset);
  // Reads end at this offset (an entry's last data byte) until the next SeekTo.
  void LimitTo(lzh::FileSize end) { limit_ = end; }
  lzh::FileSize Position() const { return bufferStart_ + pos_; }
  bool Failed() const { return failed_; }

 private:
  // Makes a seek that is due and moves the buffer's start past what it held, which is then
  // empty; false when the seek fails.
  bool StartRead();
  bool Fill();
  // Reads into the caller's memory, past the buffer (which holds nothing): -1 on a failure.
  int32_t ReadDirect(uint8_t* buffer, uint32_t count);

  platform::File file_;
  // Made by the first read that needs it, and not cleared first: a run that reads only a few
  // headers and one small entry touches little of it.
  std::unique_ptr<uint8_t[]> buffer_;
  lzh::FileSize bufferStart_ = 0;  // file offset of buffer_[0]
  uint32_t fill_ = 0;
  uint32_t pos_ = 0;
  lzh::FileSize limit_ = ~lzh::FileSize{0};
  bool seekPending_ = true;
  // The next read follows a long jump forward, or is the first (where the archive's members are
  // large, a whole first block would be mostly data that is skipped).
  bool probeNext_ = true;
  bool filled_ = false;  // a read has been made
  bool failed_ = false;
};

// Buffered writing to a file. With a budget, the sink refuses (and remembers) the byte that
// would reach it: the encoder is stopped as soon as its output is no smaller than its input.
class FileSink final : public lzh::ByteSink {
 public:
  explicit FileSink(platform::File file, lzh::FileSize budget = ~lzh::FileSize{0});
  bool Write(const uint8_t* data, uint32_t count) override;
  bool Flush();
  bool OverBudget() const { return overBudget_; }

 private:
  platform::File file_;
  // Made by the first write that needs it, and not cleared first: one sink is made for every
  // extracted file, most of which are small.
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t fill_ = 0;
  lzh::FileSize budget_;
  bool overBudget_ = false;
};

// Takes everything and keeps nothing: the test command decodes into it.
class NullSink final : public lzh::ByteSink {
 public:
  bool Write(const uint8_t*, uint32_t) override { return true; }
};

// The headers of an archive, in order; the data between them is skipped, never decoded.
class ArchiveReader {
 public:
  // The headers from start on, up to end (the archive's length when it starts the file).
  ArchiveReader(FileSource& source, lzh::FileSize end, lzh::FileSize start = 0);
  // kOk with the next entry, kEnd after the last one, otherwise the fault; an entry whose data
  // runs past the end of the archive is kTruncated. Without checkCrc the header CRC is left
  // unchecked, for a walk that takes few of the entries it passes: Check() checks one it takes.
  lzh::HeaderStatus Next(lzh::Entry& entry, bool checkCrc = true);
  // The header just read by Next, read again with every check: kOk or its fault. The entry
  // read before stays as it was.
  lzh::HeaderStatus Check();
  // Where the header just read (or the fault) starts.
  lzh::FileSize Offset() const { return offset_; }

 private:
  FileSource& source_;
  lzh::FileSize length_;
  lzh::FileSize offset_ = 0;
  lzh::FileSize next_ = 0;
  lzh::Entry checked_;
};

// Writes all of data to the file in pieces the platform takes.
bool WriteAll(platform::File file, const void* data, uint32_t count);
// Copies count bytes from source to file; false on a short or failed read or a failed write.
bool CopyBytes(FileSource& source, platform::File file, lzh::FileSize count);

}  // namespace lzhtool
