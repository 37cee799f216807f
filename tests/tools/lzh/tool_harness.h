// Running the built archiver (and the reference archivers) as whole processes in scratch
// directories, and the small archive pieces the tests assemble by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lzhtest {

struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs program with args in cwd; env entries ("NAME=value") are added to the environment, TZ is
// UTC unless given. A run that takes longer than five minutes is killed (a hang shows as a signal).
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::vector<std::string>& env = {});
// The archiver under test (the LZH_TOOL environment variable that CTest sets).
std::string Lzh();
ToolRun RunLzh(const std::vector<std::string>& args, const std::filesystem::path& cwd,
               const std::vector<std::string>& env = {});

// A fresh directory below the system's temporary directory, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Every regular file below root, as relative paths with '/', mapped to their contents.
std::vector<std::pair<std::string, std::string>> TreeContents(const std::filesystem::path& root,
                                                              bool foldCase = false);
// The same listing with each file's contents replaced by its size and a 64-bit digest, for
// trees too large to print when a comparison fails.
std::vector<std::pair<std::string, std::string>> TreeDigest(const std::filesystem::path& root,
                                                            bool foldCase = false);
// Deterministic test data: text-like or incompressible.
std::string TextData(size_t size, uint32_t seed);
std::string RandomData(size_t size, uint32_t seed);

uint16_t Crc16(const std::string& data);
// Little-endian fields as the headers store them.
std::string Le16(uint16_t value);
std::string Le32(uint32_t value);
// The level 0 and 1 header checksum: the byte sum of everything after the size and sum bytes.
uint8_t HeaderSum(const std::string& header);
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

// A level 0 member with the name field exactly as given (DOS tools write '\' between
// directories), the data as the packed bytes, and sizes/CRC as stated.
struct RawMember {
  std::string name;
  std::string data;
  std::string method = "-lh0-";
  uint32_t originalSize = 0xFFFFFFFFu;  // the data's size unless given
  uint32_t packedSize = 0xFFFFFFFFu;    // the data's size unless given
  int32_t crc = -1;                     // the data's CRC unless given
  uint32_t dosDateTime = 0x3C210000;    // 2010-01-01 00:00:00
  uint8_t attribute = 0x20;
};
std::string Level0Member(const RawMember& member);
// Members followed by the end mark.
std::string Archive(const std::vector<RawMember>& members);

}  // namespace lzhtest
