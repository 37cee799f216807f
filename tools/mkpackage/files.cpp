/*
 * Wraps host files for the two directions of work: building writes through OutputFile and feeds
 * the encoder from FileSource, while reading a package goes through InputFile and its RegionSource
 * windows. The file classes throw Failure on errors. The sources and the sink turn errors into
 * return values at the border to the codecs.
 */
#include "tools/mkpackage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mkpackage {
namespace {

// Reads errno, so it must be called before another library call can change it.
std::string Reason() {
  return std::strerror(errno);
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(path.string() + ": cannot be read (" + Reason() + ")");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only the input stream is tested. An empty file sets the fail bit on bytes instead, and the
  // result is then simply an empty string.
  if (in.bad()) throw Failure(path.string() + ": read error");
  return bytes.str();
}

OutputFile::OutputFile(int fd, std::filesystem::path path)
    : file_(fdopen(fd, "w+b")), path_(std::move(path)) {
  if (file_ == nullptr) {
    ::close(fd);
    throw Failure(path_.string() + ": cannot be written (" + Reason() + ")");
  }
}

// Closes the file only when Finish was not reached; Finish clears the pointer.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Write(const void* data, size_t length) {
  if (length != 0 && std::fwrite(data, 1, length, file_) != length)
    throw Failure(path_.string() + ": write error (" + Reason() + ")");
}

// Writes the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
// The unsigned copy keeps the shifts well defined for negative values.
void OutputFile::Write32(int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
      static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  Write(bytes, sizeof bytes);
}

uint64_t OutputFile::Tell() {
  off_t position = ftello(file_);
  if (position < 0) throw Failure(path_.string() + ": cannot tell position (" + Reason() + ")");
  return static_cast<uint64_t>(position);
}

void OutputFile::Seek(uint64_t offset) {
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
    throw Failure(path_.string() + ": cannot seek (" + Reason() + ")");
}

void OutputFile::Finish(uint64_t length) {
  // Buffered bytes must reach the file before it is cut to length, and fsync comes last so that it
  // covers both. A failure skips the steps after it.
  bool ok = std::fflush(file_) == 0 && ftruncate(fileno(file_), static_cast<off_t>(length)) == 0 &&
            fsync(fileno(file_)) == 0;
  // fclose stands first in the condition so that it runs even when ok is already false.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) throw Failure(path_.string() + ": write error (" + Reason() + ")");
}

InputFile::InputFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY)) {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0)
    throw Failure(path.string() + ": cannot be read (" + Reason() + ")");
  // Sizes and reads at an offset make sense only for regular files, so pipes and directories are
  // refused.
  if (!S_ISREG(info.st_mode)) throw Failure(path.string() + ": not a file");
  size_ = static_cast<uint64_t>(info.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::Read(uint64_t offset, size_t length) const {
  if (offset >= size_) return {};
  // Compared by subtraction, because offset + length could overflow. In a file of 100 bytes, 20
  // bytes asked for at offset 90 become 10.
  if (length > size_ - offset) length = static_cast<size_t>(size_ - offset);
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    // pread leaves the descriptor's position alone, so several regions can read the same file
    // without disturbing each other. It may deliver less than asked, hence the loop.
    ssize_t got = pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw Failure("read error (" + Reason() + ")");
    done += static_cast<size_t>(got);
  }
  return bytes;
}

// The codecs are built without exceptions: failures cross them as return values.
int32_t RegionSource::Read(uint8_t* buffer, uint32_t count) {
  // What is left of the region limits the read, so the decoder cannot run into the following
  // bytes. At the end count becomes 0 and so does the result; -1 is kept for errors.
  uint64_t left = end_ - offset_;
  if (count > left) count = static_cast<uint32_t>(left);
  try {
    std::string bytes = file_.Read(offset_, count);
    std::memcpy(buffer, bytes.data(), bytes.size());
    offset_ += bytes.size();
    return static_cast<int32_t>(bytes.size());
  } catch (const Failure&) {
    return -1;
  }
}

FileSource::FileSource(const std::filesystem::path& path, std::function<void(uint32_t)> onRead)
    : file_(std::fopen(path.c_str(), "rb")), onRead_(std::move(onRead)) {
  if (file_ == nullptr) throw Failure(path.string() + ": cannot be read (" + Reason() + ")");
}

FileSource::~FileSource() {
  std::fclose(file_);
}

int32_t FileSource::Read(uint8_t* buffer, uint32_t count) {
  size_t got = std::fread(buffer, 1, count, file_);
  // Bytes read before an error are delivered first; the error is reported by the call that gets
  // none.
  if (got == 0 && std::ferror(file_)) return -1;
  if (onRead_ && got != 0) onRead_(static_cast<uint32_t>(got));
  return static_cast<int32_t>(got);
}

bool OutputSink::Write(const uint8_t* buffer, uint32_t count) {
  try {
    out_.Write(buffer, count);
    return true;
  } catch (const Failure& failure) {
    // The encoder sees only false, so the reason is kept here for the code that called it.
    error = failure.what();
    return false;
  }
}

}  // namespace mkpackage
