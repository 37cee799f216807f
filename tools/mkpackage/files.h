// Host files for the builder: whole-file reads, a package being written, a package being read,
// and the byte streams the LZH codecs take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "lzh/io.h"

namespace mkpackage {

// A failure that ends the build; the message names the file.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::filesystem::path& path);

class OutputFile {
 public:
  OutputFile(int fd, std::filesystem::path path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t length);
  void Write(const std::string& data) { Write(data.data(), data.size()); }
  void Write32(int32_t value);
  uint64_t Tell();
  void Seek(uint64_t offset);
  // Flushes, cuts the file at the current position and closes it.
  void Finish(uint64_t length);
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::FILE* file_;
  std::filesystem::path path_;
};

class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  uint64_t Size() const { return size_; }
  // Up to length bytes at offset (fewer at the end of the file).
  std::string Read(uint64_t offset, size_t length) const;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// Reads a region of an input file, for the decoder.
class RegionSource final : public lzh::ByteSource {
 public:
  RegionSource(const InputFile& file, uint64_t offset, uint64_t length)
      : file_(file), offset_(offset), end_(offset + length) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override;
  uint64_t Offset() const { return offset_; }

 private:
  const InputFile& file_;
  uint64_t offset_, end_;
};

// Reads a host file, for the encoder; reports every block read.
class FileSource final : public lzh::ByteSource {
 public:
  FileSource(const std::filesystem::path& path, std::function<void(uint32_t)> onRead);
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  int32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  std::FILE* file_;
  std::function<void(uint32_t)> onRead_;
};

class OutputSink final : public lzh::ByteSink {
 public:
  explicit OutputSink(OutputFile& out) : out_(out) {}
  bool Write(const uint8_t* buffer, uint32_t count) override;
  std::string error;  // why the last write failed

 private:
  OutputFile& out_;
};

// Counts what the decoder writes, keeping none of it: verify wants only the CRC.
class DiscardSink final : public lzh::ByteSink {
 public:
  bool Write(const uint8_t*, uint32_t count) override {
    written += count;
    return true;
  }
  uint64_t written = 0;
};

}  // namespace mkpackage
