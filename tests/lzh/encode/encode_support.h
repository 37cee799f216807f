// Memory sources and sinks, test data, whole archives built with BuildHeader and Encode, and
// the reference archivers run on them, for the write-side tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "lzh/header.h"
#include "lzh/io.h"

namespace lzh_encode_test {

using Bytes = std::vector<uint8_t>;

// Serves the bytes at most `chunk` at a time; fails with -1 once `failAt` bytes are served.
class MemorySource : public lzh::ByteSource {
 public:
  explicit MemorySource(const Bytes& data, uint32_t chunk = 0xFFFFFFFF, size_t failAt = SIZE_MAX)
      : data_(data), chunk_(chunk), failAt_(failAt) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  const Bytes& data_;
  uint32_t chunk_;
  size_t failAt_;
  size_t pos_ = 0;
};

// Collects what is written; refuses every write once `capacity` bytes would be passed.
class MemorySink : public lzh::ByteSink {
 public:
  explicit MemorySink(size_t capacity = SIZE_MAX) : capacity_(capacity) {}
  bool Write(const uint8_t* buffer, uint32_t count) override;
  Bytes data;
  uint32_t writesAfterRefusal = 0;

 private:
  size_t capacity_;
  bool refused_ = false;
};

// Deterministic data: English-like words, incompressible bytes, and machine-code-like bytes
// (short repeated fields with noise between them).
Bytes Text(size_t size, uint32_t seed);
Bytes Noise(size_t size, uint32_t seed);
Bytes CodeLike(size_t size, uint32_t seed);
// Literals whose frequencies need the 16-bit limit on code lengths (about 190 KB).
Bytes SkewedLiterals();

struct Encoded {
  lzh::EncodeResult result;
  Bytes packed;
};
Encoded EncodeBytes(lzh::Method method, const Bytes& data, uint32_t chunk = 0xFFFFFFFF);

// Decodes with the library's decoder; the bytes, or the status text when it fails.
struct Decoded {
  lzh::DecodeStatus status;
  uint16_t crc;
  Bytes data;
};
Decoded DecodeBytes(lzh::Method method, const Bytes& packed, lzh::FileSize originalSize);

std::string MethodId(lzh::Method method);

// One member of an archive made with BuildHeader and Encode.
struct Member {
  std::string path;  // with '/' between components
  Bytes data;
};
// The archive bytes: each member encoded with method (-lh0- for empty files), then the end
// mark.
Bytes BuildArchive(const std::vector<Member>& members, lzh::Method method, uint8_t level);

// Runs a program in dir; its standard output and error together, and its exit status.
struct ToolRun {
  int status;
  std::string output;
};
ToolRun RunIn(const std::filesystem::path& dir, const std::string& command);
bool HaveTool(const std::string& name);

// Every regular file under root, by its path relative to root in lower case (lhasa folds
// DOS names), with its contents.
std::map<std::string, Bytes> ReadTree(const std::filesystem::path& root);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const Bytes& data);
Bytes ReadFile(const std::filesystem::path& path);

}  // namespace lzh_encode_test
