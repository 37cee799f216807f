// Fuzzes ReadHeader on whole archives, member after member, as the archiver walks them.
#include "../lzh_common/lzh_fuzz.h"
#include "lzh/header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lzh_fuzz::MemorySource source(data, size);
  for (int members = 0; members < 1000; ++members) {
    lzh::Entry entry;
    auto offset = static_cast<uint32_t>(source.Position());
    if (lzh::ReadHeader(source, offset, entry) != lzh::HeaderStatus::kOk) break;
    if (entry.dataOffset < offset || entry.dataOffset != source.Position()) __builtin_trap();
    if (entry.path.size() > 8192) __builtin_trap();
    // Stored members go through Decode too, to cover the walk as the extractor does it.
    if (lzh::MethodFromId(entry.method) == lzh::Method::kLh0) {
      lzh_fuzz::CountingSink sink;
      uint16_t crc;
      lzh::Decode(lzh::Method::kLh0, source, entry.packedSize, entry.originalSize, sink, crc);
    }
    uint64_t next = uint64_t{entry.dataOffset} + entry.packedSize;
    if (next >= size) break;
    source.Seek(static_cast<size_t>(next));
  }
  return 0;
}
