// Bulk memory blocks: on the host simply vectors, numbered as the DOS build numbers its
// segments.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "platform/host/os_internal.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct Slot {
  bool used = false;
  std::vector<uint8_t> bytes;
};
std::vector<Slot> blocks;

// A block access out of range is a fault of the program, not of the machine: stop before memory
// is overwritten.
uint8_t* Span(Block block, uint32_t offset, uint32_t count) {
  if (block < 1 || static_cast<size_t>(block) > blocks.size() || !blocks[block - 1].used)
    Fail("no such memory block");
  std::vector<uint8_t>& bytes = blocks[block - 1].bytes;
  if (offset > bytes.size() || count > bytes.size() - offset) Fail("memory block overrun");
  return bytes.data() + offset;
}

bool InRange(Block block, uint32_t offset, uint32_t count) {
  if (block < 1 || static_cast<size_t>(block) > blocks.size() || !blocks[block - 1].used)
    return false;
  const std::vector<uint8_t>& bytes = blocks[block - 1].bytes;
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Blocks written one after another to the same regular file gather here and go to the host in
// whole pieces of kGatherPiece bytes: the installer copies its payload in 10,000-byte blocks,
// and a file written in pieces that are no multiple of the page size takes small pages in the
// page cache, which cost about three times as much to fill and to drop again (an archive of
// 25 MB: 26 + 8 ms in 10,000-byte writes, 9 + 2 ms in 64 KB ones). A failed write is reported
// by the call that makes it: the block that fills a piece, or the close.
constexpr size_t kGatherPiece = 65536;
struct Gathered {
  File file = 0;
  int fd = -1;
  int64_t at = 0;  // where the first byte gathered goes
  std::vector<uint8_t> bytes;
};
Gathered gathered;

bool StartGathering(File file) {
  Gathered& g = gathered;
  const int fd = host::DescriptorOf(file);
  struct stat st {};
  int32_t at = 0;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !Tell(file, at)) return false;
  g.file = file;
  g.fd = fd;
  g.at = at;
  g.bytes.clear();
  return true;
}

// Writes the first count bytes gathered at their place; the file's position is where the
// last byte gathered ends, as if every block had gone out at once.
bool WriteGathered(size_t count) {
  Gathered& g = gathered;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(g.fd, g.bytes.data() + done, count - done, g.at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int16_t code = host::WriteFailureCode(n, errno);
      g.file = 0;
      g.bytes.clear();
      return host::Failure(code);
    }
    done += static_cast<size_t>(n);
  }
  g.at += static_cast<int64_t>(count);
  g.bytes.erase(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return true;
}

}  // namespace

namespace host {

bool FlushGathered(File file) {
  Gathered& g = gathered;
  if (g.file == 0 || (file != 0 && file != g.file)) return true;
  const File of = g.file;
  const int64_t end = g.at + static_cast<int64_t>(g.bytes.size());
  const bool written = WriteGathered(g.bytes.size());
  g.file = 0;  // before the seek, which would flush again
  return written && Seek(of, end);
}

}  // namespace host

bool AllocBlock(uint32_t bytes, Block& block) {
  size_t slot = 0;
  while (slot < blocks.size() && blocks[slot].used) ++slot;
  if (slot == blocks.size()) {
    if (blocks.size() >= 0x7FFF) return host::Failure(kDeviceIoError);
    blocks.emplace_back();
  }
  try {
    blocks[slot].bytes.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return host::Failure(kDeviceIoError);  // DOS has no code for memory; a general failure
  }
  blocks[slot].used = true;
  block = static_cast<Block>(slot + 1);
  return true;
}

void FreeBlock(Block block) {
  if (block < 1 || static_cast<size_t>(block) > blocks.size()) return;
  blocks[block - 1].used = false;
  std::vector<uint8_t>().swap(blocks[block - 1].bytes);
}

void BlockWrite(Block block, uint32_t offset, const void* source, uint16_t count) {
  uint8_t* at = Span(block, offset, count);
  if (count > 0) std::memcpy(at, source, count);
}

void BlockRead(Block block, uint32_t offset, void* destination, uint16_t count) {
  const uint8_t* at = Span(block, offset, count);
  if (count > 0) std::memcpy(destination, at, count);
}

bool ReadToBlock(File file, Block block, uint32_t offset, uint16_t count, uint16_t& got) {
  got = 0;
  if (!InRange(block, offset, count)) return host::Failure(kDeviceIoError);
  return Read(file, Span(block, offset, count), count, got);
}

bool WriteFromBlock(File file, Block block, uint32_t offset, uint16_t count) {
  if (!InRange(block, offset, count)) return host::Failure(kDeviceIoError);
  const uint8_t* bytes = Span(block, offset, count);
  Gathered& g = gathered;
  if (g.file != file) {
    if (!host::FlushGathered(0) || !StartGathering(file)) return Write(file, bytes, count);
  }
  g.bytes.insert(g.bytes.end(), bytes, bytes + count);
  return g.bytes.size() < kGatherPiece ||
         WriteGathered(g.bytes.size() / kGatherPiece * kGatherPiece);
}

}  // namespace platform
