// Bulk memory blocks: on the host simply vectors, numbered as the DOS build numbers its
// segments.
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

}  // namespace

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
  return Write(file, Span(block, offset, count), count);
}

}  // namespace platform
