// Bulk blocks: DOS memory blocks (INT 21h, 48h) outside the data segment, reached with far
// copies. A block handle is its segment; offsets beyond 64 KB move the segment on.
#include <array>

#include "platform/dos/dos_internal.h"

namespace platform {
namespace {

using dos::Regs;

std::array<uint16_t, 8> held{};

// seg:off of a byte offset within a block, with the offset kept under 16.
uint16_t SegmentAt(Block block, uint32_t offset) {
  return static_cast<uint16_t>(static_cast<uint16_t>(block) + (offset >> 4));
}
uint16_t OffsetAt(uint32_t offset) {
  return static_cast<uint16_t>(offset & 15);
}

bool Free(uint16_t segment) {
  Regs r;
  r.eax = 0x4900;
  r.es = segment;
  r.ds = dos::DataSegment();
  dos::Int21(r);
  return !r.carry();
}

}  // namespace

bool AllocBlock(uint32_t bytes, Block& block) {
  Regs r;
  r.eax = 0x4800;
  r.ebx = (bytes + 15) >> 4;
  if (bytes > 0xFFFF0u || !dos_impl::Dos(r)) return dos_impl::Failure(kDeviceIoError);
  block = static_cast<Block>(r.ax());
  for (uint16_t& slot : held)
    if (slot == 0) {
      slot = r.ax();
      break;
    }
  return true;
}

void FreeBlock(Block block) {
  for (uint16_t& slot : held)
    if (slot == static_cast<uint16_t>(block)) slot = 0;
  Free(static_cast<uint16_t>(block));
}

void dos_impl::FreeAllBlocks() {
  for (uint16_t& slot : held)
    if (slot != 0) {
      Free(slot);
      slot = 0;
    }
}

void BlockWrite(Block block, uint32_t offset, const void* source, uint16_t count) {
  dos::FarWrite(SegmentAt(block, offset), OffsetAt(offset), source, count);
}

void BlockRead(Block block, uint32_t offset, void* destination, uint16_t count) {
  dos::FarRead(SegmentAt(block, offset), OffsetAt(offset), destination, count);
}

namespace {
bool Transfer(uint8_t function, File file, Block block, uint32_t offset, uint16_t count,
              uint16_t& done) {
  done = 0;
  if (count == 0) return true;
  Regs r;
  r.eax = uint32_t{function} << 8;
  r.ebx = static_cast<uint16_t>(file);
  r.ecx = count;
  r.edx = OffsetAt(offset);
  r.ds = SegmentAt(block, offset);
  r.es = dos::DataSegment();
  dos::Int21(r);
  if (r.carry()) return dos_impl::DosFailure(r, dos_impl::Use::kReadWrite);
  done = r.ax();
  return true;
}
}  // namespace

bool ReadToBlock(File file, Block block, uint32_t offset, uint16_t count, uint16_t& got) {
  return Transfer(0x3F, file, block, offset, count, got);
}

bool WriteFromBlock(File file, Block block, uint32_t offset, uint16_t count) {
  uint16_t done;
  if (!Transfer(0x40, file, block, offset, count, done)) {
    int16_t code = LastError();
    return dos_impl::Failure(code == kDeviceIoError || code == kPermissionDenied ||
                                     code == kDeviceFault || code == kDiskNotReady
                                 ? code
                                 : static_cast<int16_t>(kPathAccessError));
  }
  return done == count || dos_impl::Failure(kDiskFull);
}

int32_t FreeMemory() {
  // The largest block DOS would give: a request for 1 MB is refused with the size in BX.
  Regs r;
  r.eax = 0x4800;
  r.ebx = 0xFFFF;
  if (dos_impl::Dos(r)) {
    Free(r.ax());
    return 0xFFFF0;
  }
  return static_cast<int32_t>(uint32_t{r.bx()} << 4);
}

}  // namespace platform
