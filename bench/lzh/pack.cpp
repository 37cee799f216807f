// lzh_pack: archives files and folders with the LZH library, so that the benchmark can time
// our encoder as a whole process beside jlha until the archiver's own "a" command is built.
//
//   lzh_pack [-0|-5|-6|-7] [-h1|-h2] ARCHIVE PATH...
//
// Folders are walked recursively in name order; stored paths are relative to each PATH's
// parent, as an archiver stores them. A member that does not get smaller is stored.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "lzh/codec.h"
#include "lzh/header.h"

namespace {

namespace fs = std::filesystem;

// Borrows an open descriptor and reads from wherever its offset stands, so AddFile can rewind the
// file with lseek and use the same source again.
class FileSource : public lzh::ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    ssize_t got = ::read(fd_, buffer, count);
    return got < 0 ? -1 : static_cast<int32_t>(got);
  }

 private:
  int fd_;
};

class FileSink : public lzh::ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  // write may take only part of the buffer, so this goes on until all of it is out; a result of 0
  // counts as failure, or the loop might never end.
  bool Write(const uint8_t* buffer, uint32_t count) override {
    while (count > 0) {
      ssize_t put = ::write(fd_, buffer, count);
      if (put <= 0) return false;
      buffer += put;
      count -= static_cast<uint32_t>(put);
    }
    return true;
  }

 private:
  int fd_;
};

// Packs local time with the date in the high word and the time in the low one, seconds halved:
// 2024-03-15 13:45:30 gives 0x586F and 0x6DAF, so 0x586F6DAF.
uint32_t DosDateTime(time_t when) {
  struct tm t;
  localtime_r(&when, &t);
  // tm_year counts from 1900 and DOS dates from 1980; an earlier time becomes midnight on 1
  // January 1980, 0x00210000.
  if (t.tm_year < 80) return (1u << 5 | 1u) << 16;
  uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | time;
}

// method picks the encoder and methodId is what the header states, so the two must change
// together.
struct Options {
  lzh::Method method = lzh::Method::kLh5;
  const char* methodId = "-lh5-";
  uint8_t level = 1;
};

// Appends one member at the archive's current offset. Sizes and CRC are known only after encoding,
// so room is left for the header, the data goes behind it, and the finished header is put in last.
bool AddFile(int archive, const fs::path& file, const std::string& stored, const Options& o) {
  struct stat st;
  int in = ::open(file.c_str(), O_RDONLY);
  if (in < 0 || fstat(in, &st) != 0) {
    std::fprintf(stderr, "lzh_pack: cannot read %s\n", file.c_str());
    if (in >= 0) ::close(in);
    return false;
  }
  lzh::Entry entry;
  entry.level = o.level;
  entry.path = stored;
  entry.dosDateTime = DosDateTime(st.st_mtime);
  std::memcpy(entry.method, st.st_size == 0 ? "-lh0-" : o.methodId, 5);
  std::string header;
  // This first header serves only for its length, which fixes where the data starts.
  if (!lzh::BuildHeader(entry, header)) return false;
  off_t headerAt = ::lseek(archive, 0, SEEK_CUR);
  off_t dataAt = headerAt + static_cast<off_t>(header.size());
  FileSink sink(archive);
  FileSource source(in);
  if (::lseek(archive, dataAt, SEEK_SET) < 0) return false;
  lzh::Method method = st.st_size == 0 ? lzh::Method::kLh0 : o.method;
  lzh::EncodeResult r = lzh::Encode(method, source, sink);
  if (r.ok && method != lzh::Method::kLh0 && r.packedSize >= r.originalSize) {
    std::memcpy(entry.method, "-lh0-", 5);
    // The cut matters because the stored form can be shorter than the packed one: 120 packed bytes
    // for a 100-byte file would leave 20 stray bytes.
    if (::lseek(in, 0, SEEK_SET) != 0 || ::lseek(archive, dataAt, SEEK_SET) < 0 ||
        ::ftruncate(archive, dataAt) != 0)
      return false;
    r = lzh::Encode(lzh::Method::kLh0, source, sink);
  }
  ::close(in);
  if (!r.ok) {
    std::fprintf(stderr, "lzh_pack: failed on %s\n", file.c_str());
    return false;
  }
  entry.packedSize = r.packedSize;
  entry.originalSize = r.originalSize;
  entry.crc = r.crc;
  std::string final;
  // The data already lies behind the reserved room, so a header of another length would overwrite
  // it or leave a gap.
  if (!lzh::BuildHeader(entry, final) || final.size() != header.size()) return false;
  off_t end = ::lseek(archive, 0, SEEK_CUR);
  if (::pwrite(archive, final.data(), final.size(), headerAt) != static_cast<ssize_t>(final.size()))
    return false;
  return ::lseek(archive, end, SEEK_SET) == end;
}

// Folders get no entry of their own, so an empty one leaves no trace. The first failure ends the
// whole walk.
bool AddPath(int archive, const fs::path& path, const std::string& stored, const Options& o) {
  if (!fs::is_directory(path)) return AddFile(archive, path, stored, o);
  std::vector<fs::path> children;
  for (const auto& e : fs::directory_iterator(path)) children.push_back(e.path());
  // directory_iterator promises no order; sorting makes the member order repeatable.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    if (!AddPath(archive, child, stored + "/" + child.filename().string(), o)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string a = argv[i];
    if (a == "-0")
      o.method = lzh::Method::kLh0, o.methodId = "-lh0-";
    else if (a == "-5")
      o.method = lzh::Method::kLh5, o.methodId = "-lh5-";
    else if (a == "-6")
      o.method = lzh::Method::kLh6, o.methodId = "-lh6-";
    else if (a == "-7")
      o.method = lzh::Method::kLh7, o.methodId = "-lh7-";
    else if (a == "-h1")
      o.level = 1;
    else if (a == "-h2")
      o.level = 2;
    else
      break;
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: lzh_pack [-0|-5|-6|-7] [-h1|-h2] ARCHIVE PATH...\n");
    return 2;
  }
  std::string name = argv[i++];
  std::string temp = name + ".tmp";
  int archive = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (archive < 0) return 1;
  bool ok = true;
  for (; i < argc && ok; ++i) {
    fs::path path = fs::path(argv[i]).lexically_normal();
    // "docs/" has an empty last component after normalizing; its parent is "docs", which then
    // gives the stored name.
    if (path.filename().empty()) path = path.parent_path();
    ok = AddPath(archive, path, path.filename().string(), o);
  }
  ok = ok && ::write(archive, "", 1) == 1;
  // close comes first in the condition so that it runs after a failure too.
  ok = ::close(archive) == 0 && ok;
  // Only a complete archive takes the final name; until then an older one of that name stays as it
  // was.
  if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
