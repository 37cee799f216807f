#include "tools/lzh/archive_io.h"

#include <cstring>

namespace lzhtool {
namespace {

// The real-mode DOS build, with its small near heap, defines ZP_LZH_IO_BLOCK as 8192.
#ifndef ZP_LZH_IO_BLOCK
#define ZP_LZH_IO_BLOCK 32768
#endif
constexpr uint32_t kReadBlock = ZP_LZH_IO_BLOCK;
constexpr uint32_t kWriteBlock = ZP_LZH_IO_BLOCK;
// A walk over large entries jumps from header to header: reading a whole block after each
// jump would copy mostly data that is skipped again. After a jump of this many bytes or more
// the first read is a probe that holds a header of ordinary length; a header longer than that
// continues with whole blocks.
constexpr uint32_t kLongJump = kReadBlock / 4;
constexpr uint32_t kProbe = 256;
// A read that still wants this many bytes or more once the buffer is empty goes straight into
// the caller's memory: the decoders read whole blocks of their own (the first after a header
// partly out of the buffer), and a buffer that is never filled costs a short run none of its
// pages. Writes are gathered all the same, since every write to a file costs the host a good
// deal of its own (about 2 us on Linux, ext4: a 50 KB file written 4 KB at a time takes twice
// as long as in 32 KB pieces); only a piece as large as the buffer goes straight to the file.
constexpr uint32_t kDirectRead = 1024;
constexpr uint32_t kDirectWrite = kWriteBlock;

}  // namespace

FileSource::FileSource(platform::File file) : file_(file) {}

void FileSource::SeekTo(lzh::FileSize offset) {
  limit_ = ~lzh::FileSize{0};
  if (!seekPending_ && offset >= bufferStart_ && offset - bufferStart_ <= fill_) {
    pos_ = static_cast<uint32_t>(offset - bufferStart_);
    return;
  }
  const lzh::FileSize from = Position();
  probeNext_ = !filled_ || (offset > from && offset - from >= kLongJump);
  bufferStart_ = offset;
  fill_ = pos_ = 0;
  seekPending_ = true;
}

bool FileSource::StartRead() {
  if (seekPending_) {
    if (!platform::Seek(file_, static_cast<platform::FileOffset>(bufferStart_))) return false;
    seekPending_ = false;
  }
  bufferStart_ += fill_;
  fill_ = pos_ = 0;
  filled_ = true;
  return true;
}

bool FileSource::Fill() {
  if (!StartRead()) return false;
  if (!buffer_) buffer_.reset(new uint8_t[kReadBlock]);
  const uint32_t want = probeNext_ ? kProbe : kReadBlock;
  probeNext_ = false;
  uint16_t got = 0;
  if (!platform::Read(file_, buffer_.get(), static_cast<uint16_t>(want), got)) {
    return false;
  }
  fill_ = got;
  return true;
}

int32_t FileSource::ReadDirect(uint8_t* buffer, uint32_t count) {
  if (!StartRead()) return -1;
  const uint16_t want = static_cast<uint16_t>(count < kReadBlock ? count : kReadBlock);
  uint16_t got = 0;
  if (!platform::Read(file_, buffer, want, got)) return -1;
  bufferStart_ += got;
  return got;
}

int32_t FileSource::Read(uint8_t* buffer, uint32_t count) {
  if (failed_) return -1;
  const lzh::FileSize position = Position();
  if (position >= limit_) return 0;
  if (count > limit_ - position) count = static_cast<uint32_t>(limit_ - position);
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  uint32_t done = 0;
  while (done < count) {
    // The last piece of a member goes straight too: nothing after it is wanted.
    const bool direct = count - done >= kDirectRead || Position() + (count - done) == limit_;
    if (pos_ == fill_ && direct && !probeNext_) {
      const int32_t got = ReadDirect(buffer + done, count - done);
      if (got < 0) {
        failed_ = true;
        return done > 0 ? static_cast<int32_t>(done) : -1;
      }
      if (got == 0) break;
      done += static_cast<uint32_t>(got);
      continue;
    }
    if (pos_ == fill_) {
      if (!Fill()) {
        failed_ = true;
        return done > 0 ? static_cast<int32_t>(done) : -1;
      }
      if (fill_ == 0) break;  // end of the file
    }
    uint32_t piece = fill_ - pos_;
    if (piece > count - done) piece = count - done;
    std::memcpy(buffer + done, buffer_.get() + pos_, piece);
    pos_ += piece;
    done += piece;
  }
  return static_cast<int32_t>(done);
}

FileSink::FileSink(platform::File file, lzh::FileSize budget) : file_(file), budget_(budget) {}

bool FileSink::Write(const uint8_t* data, uint32_t count) {
  if (count >= budget_) {
    overBudget_ = true;
    return false;
  }
  budget_ -= count;
  if (fill_ == 0 && count >= kDirectWrite) return WriteAll(file_, data, count);
  if (!buffer_) buffer_.reset(new uint8_t[kWriteBlock]);
  while (count > 0) {
    if (fill_ == kWriteBlock && !Flush()) return false;
    uint32_t piece = kWriteBlock - fill_;
    if (piece > count) piece = count;
    std::memcpy(buffer_.get() + fill_, data, piece);
    fill_ += piece;
    data += piece;
    count -= piece;
  }
  return true;
}

bool FileSink::Flush() {
  const bool ok = WriteAll(file_, buffer_.get(), fill_);
  fill_ = 0;
  return ok;
}

bool WriteAll(platform::File file, const void* data, uint32_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const uint16_t piece = static_cast<uint16_t>(count > kWriteBlock ? kWriteBlock : count);
    if (!platform::Write(file, bytes, piece)) return false;
    bytes += piece;
    count -= piece;
  }
  return true;
}

bool CopyBytes(FileSource& source, platform::File file, lzh::FileSize count) {
  uint8_t block[4096];
  while (count > 0) {
    const uint32_t want =
        count > sizeof block ? static_cast<uint32_t>(sizeof block) : static_cast<uint32_t>(count);
    const int32_t got = source.Read(block, want);
    if (got <= 0 || !WriteAll(file, block, static_cast<uint32_t>(got))) return false;
    count -= static_cast<uint32_t>(got);
  }
  return true;
}

ArchiveReader::ArchiveReader(FileSource& source, lzh::FileSize end, lzh::FileSize start)
    : source_(source), length_(end), offset_(start), next_(start) {}

lzh::HeaderStatus ArchiveReader::Check() {
  source_.SeekTo(offset_);
  return lzh::ReadHeader(source_, offset_, checked_);
}

lzh::HeaderStatus ArchiveReader::Next(lzh::Entry& entry, bool checkCrc) {
  offset_ = next_;
  if (next_ >= length_) return lzh::HeaderStatus::kEnd;
  source_.SeekTo(next_);
  const lzh::HeaderStatus status = lzh::ReadHeader(source_, next_, entry, checkCrc);
  if (status != lzh::HeaderStatus::kOk) return status;
  // Every member moves the walk forward, so no header can make it go round in circles.
  if (entry.dataOffset <= next_) return lzh::HeaderStatus::kBadHeader;
  if (entry.dataOffset > length_ || entry.packedSize > length_ - entry.dataOffset) {
    return lzh::HeaderStatus::kTruncated;
  }
  next_ = entry.dataOffset + entry.packedSize;
  return status;
}

}  // namespace lzhtool
