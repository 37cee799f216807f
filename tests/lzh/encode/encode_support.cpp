/*
 * Makes repeatable input, runs it through lzh::Encode and lzh::Decode in memory, and handles the
 * files and shell commands for checks against outside tools. The encode and decode helpers wrap
 * byte vectors in a source and a sink and hand back the result with the collected bytes. The
 * archive builder repeats that for each member and puts a header in front of the data. Generated
 * bytes depend on the size and seed alone, so a failing case can be reproduced exactly.
 */
#include "encode_support.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace lzh_encode_test {

namespace fs = std::filesystem;

int32_t MemorySource::Read(uint8_t* buffer, uint32_t count) {
  // Tested before the end of the data, so a failure point equal to the data size gives -1 where
  // the source would otherwise return 0. With chunk 4096 and failAt 100000, large requests get 24
  // full reads, then 1696 bytes, then -1.
  if (pos_ >= failAt_) return -1;
  size_t n = std::min<size_t>({count, chunk_, data_.size() - pos_, failAt_ - pos_});
  if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return static_cast<int32_t>(n);
}

bool MemorySink::Write(const uint8_t* buffer, uint32_t count) {
  // Refusal is permanent: a later write is turned down and counted even if it would fit. The
  // refusal that sets the flag is not counted.
  if (refused_) {
    ++writesAfterRefusal;
    return false;
  }
  // A write is taken whole or not at all: with capacity 20000 and 19000 bytes held, a write of
  // 2000 adds nothing.
  if (data.size() + count > capacity_) {
    refused_ = true;
    return false;
  }
  data.insert(data.end(), buffer, buffer + count);
  return true;
}

namespace {

// xorshift32: the same bytes on every machine.
struct Random {
  uint32_t state;
  // Xorshift never leaves state 0, so the added 1 lets seed 0 start from state 1.
  explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

}  // namespace

Bytes Text(size_t size, uint32_t seed) {
  static constexpr const char* kWords[] = {
      "the",     "archive", "of",      "a",        "member", "header",  "window", "is",
      "and",     "to",      "install", "program",  "drive",  "DOS",     "with",   "blocks",
      "table",   "length",  "in",      "Huffman",  "copy",   "target",  "file",   "directory",
      "setup",   "that",    "for",     "position", "code",   "read-me", "disk",   "space,",
      "matches", "bytes.",  "when",    "not",      "16-bit", "LZH",     "from",   "on"};
  Random random(seed);
  Bytes out;
  // The last pass adds at most 11 bytes, a nine-letter word and a line break, so 16 spare bytes
  // prevent a reallocation.
  out.reserve(size + 16);
  size_t column = 0;
  while (out.size() < size) {
    const char* word = kWords[random.Next() % std::size(kWords)];
    size_t length = std::strlen(word);
    out.insert(out.end(), word, word + length);
    column += length + 1;
    if (column > 64 && random.Next() % 4 == 0) {
      out.push_back('\r');
      out.push_back('\n');
      column = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(size);
  return out;
}

Bytes Noise(size_t size, uint32_t seed) {
  Random random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random.Next() >> 24);
  return out;
}

Bytes CodeLike(size_t size, uint32_t seed) {
  Random random(seed);
  std::array<std::array<uint8_t, 6>, 48> fields;
  for (auto& field : fields)
    for (uint8_t& b : field) b = static_cast<uint8_t>(random.Next() >> 24);
  Bytes out;
  out.reserve(size + 8);
  while (out.size() < size) {
    uint32_t r = random.Next();
    const auto& field = fields[r % fields.size()];
    // One draw decides everything in a pass. For r = 0x05000203 it takes field 19, copies 4 of its
    // bytes, adds no noise byte, and appends 5 zeros.
    out.insert(out.end(), field.begin(), field.begin() + 2 + (r >> 8) % 5);
    if ((r >> 16) % 3 == 0) out.push_back(static_cast<uint8_t>(r >> 24));
    if ((r >> 20) % 16 == 0) out.insert(out.end(), (r >> 24) % 24, 0);
  }
  out.resize(size);
  return out;
}

// 180 common byte values and 20 rare ones with Fibonacci counts (1, 1, 2, 3, ... 6765), in
// random order so that few matches form: an unlimited Huffman code for a block of them would
// need codes of more than 20 bits, and the format allows 16.
Bytes SkewedLiterals() {
  Bytes one;
  for (int b = 0; b < 180; ++b) one.insert(one.end(), 250, static_cast<uint8_t>(b));
  uint32_t previous = 0;
  uint32_t count = 1;
  for (int b = 180; b < 200; ++b) {
    one.insert(one.end(), count, static_cast<uint8_t>(b));
    uint32_t next = previous + count;
    previous = count;
    count = next;
  }
  Bytes out;
  Bytes noise = Noise(4 * one.size(), 24);
  for (int round = 0; round < 3; ++round) {
    // A Fisher-Yates shuffle from the end, using four noise bytes per index. Each round starts
    // from the previous order, and the XOR with a multiple of the round number changes the picks
    // although the noise is reused.
    for (size_t i = one.size() - 1; i > 0; --i) {
      const uint8_t* r = &noise[4 * i];
      uint32_t pick = (r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24) ^
                      static_cast<uint32_t>(round * 2654435761u);
      std::swap(one[i], one[pick % (i + 1)]);
    }
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

Encoded EncodeBytes(lzh::Method method, const Bytes& data, uint32_t chunk) {
  MemorySource source(data, chunk);
  MemorySink sink;
  Encoded encoded;
  encoded.result = lzh::Encode(method, source, sink);
  encoded.packed = std::move(sink.data);
  return encoded;
}

Decoded DecodeBytes(lzh::Method method, const Bytes& packed, lzh::FileSize originalSize) {
  MemorySource source(packed);
  MemorySink sink;
  // Value-initialised so that crc is 0 rather than indeterminate if decoding ends without setting
  // it.
  Decoded decoded{};
  decoded.status = lzh::Decode(method, source, static_cast<uint32_t>(packed.size()), originalSize,
                               sink, decoded.crc);
  decoded.data = std::move(sink.data);
  return decoded;
}

std::string MethodId(lzh::Method method) {
  switch (method) {
    case lzh::Method::kLh0:
      return "-lh0-";
    case lzh::Method::kLh5:
      return "-lh5-";
    case lzh::Method::kLh6:
      return "-lh6-";
    case lzh::Method::kLh7:
      return "-lh7-";
    default:
      return "?";
  }
}

Bytes BuildArchive(const std::vector<Member>& members, lzh::Method method, uint8_t level) {
  Bytes archive;
  for (const Member& member : members) {
    lzh::Method used = member.data.empty() ? lzh::Method::kLh0 : method;
    // Encoded before the header is built, because the header carries the packed size and CRC
    // although it precedes the data.
    Encoded encoded = EncodeBytes(used, member.data);
    if (!encoded.result.ok) throw std::runtime_error("Encode failed for " + member.path);
    lzh::Entry entry;
    std::memcpy(entry.method, MethodId(used).c_str(), 5);
    entry.level = level;
    entry.path = member.path;
    entry.packedSize = encoded.result.packedSize;
    entry.originalSize = encoded.result.originalSize;
    entry.crc = encoded.result.crc;
    entry.dosDateTime = 0x5A2E6C21;  // 2025-01-14 13:33:02
    std::string header;
    if (!lzh::BuildHeader(entry, header)) throw std::runtime_error("no header for " + member.path);
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), encoded.packed.begin(), encoded.packed.end());
  }
  // A reader takes a 0 where a header would start as the end of the archive; with no members this
  // byte is the whole archive.
  archive.push_back(0);
  return archive;
}

ToolRun RunIn(const fs::path& dir, const std::string& command) {
  std::string line = "cd '" + dir.string() + "' && " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  ToolRun run{0, {}};
  std::array<char, 4096> chunk;
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), got);
  // This is the wait status from pclose, not the bare exit code: on Linux, exit code 1 appears as
  // 256. Zero still means success.
  run.status = pclose(pipe);
  return run;
}

bool HaveTool(const std::string& name) {
  return RunIn(fs::temp_directory_path(), "command -v " + name + " >/dev/null").status == 0;
}

std::map<std::string, Bytes> ReadTree(const fs::path& root) {
  std::map<std::string, Bytes> tree;
  // The directory iterator would throw on a missing root; callers get an empty map instead.
  if (!fs::exists(root)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::string key = fs::relative(item.path(), root).generic_string();
    // Names that differ only in case share one key, and the file visited last wins. The unsigned
    // char cast is needed because tolower is undefined for negative values other than EOF.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tree[key] = ReadFile(item.path());
  }
  return tree;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "lzh-encode-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so path_ can be set only after it succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code, remove_all reports filesystem errors without throwing; an exception
  // leaving the destructor would end the program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path& path, const Bytes& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives empty Bytes, just as an empty file does.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lzh_encode_test
