/*
 * Writes the archive in one walk over the product's files. Each entry gets a provisional header,
 * then its data, and then the same header again with the final method, sizes and CRC, so the
 * output must be able to seek. Whatever cannot be completed throws Failure, which leaves the
 * output partly written.
 */
#include "tools/mkpackage/archive.h"

#include <cstring>

#include "installer/package_layout.h"
#include "lzh/codec.h"
#include "lzh/header.h"

namespace mkpackage {
namespace {

// The packed size and CRC are left for WriteData, which also replaces the method when compression
// wins.
lzh::Entry EntryFor(const ProductFile& file) {
  lzh::Entry entry;
  std::memcpy(entry.method, "-lh0-", sizeof entry.method);
  entry.originalSize = file.size;
  entry.dosDateTime = file.dosDateTime;
  entry.attribute = 0x20;
  entry.level = 1;
  entry.osId = 'M';
  entry.path = file.storedPath;
  return entry;
}

std::string Header(const lzh::Entry& entry) {
  std::string header;
  if (!lzh::BuildHeader(entry, header)) throw Failure(entry.path + ": no LZH header can hold it");
  return header;
}

// Compresses or stores the file's data at the output's position; fills in method, sizes, CRC.
void WriteData(const ProductFile& file, int compression, lzh::Entry& entry, OutputFile& out,
               Progress& progress) {
  uint64_t start = out.Tell();
  // A file may be read twice, compressed and then stored; only the first pass adds to the
  // progress, so its bytes count once.
  bool counted = false;
  auto encode = [&](lzh::Method method) {
    // Each pass starts at the same place, so stored data overwrites the compressed attempt.
    out.Seek(start);
    FileSource source(file.source, [&](uint32_t bytes) {
      if (!counted) progress.Add(bytes);
    });
    OutputSink sink(out);
    lzh::EncodeResult result = lzh::Encode(method, source, sink);
    counted = true;
    if (!result.ok)
      throw Failure(file.source.string() + ": " +
                    (sink.error.empty() ? "cannot be read or compressed" : sink.error));
    // The header and the choice to store both rest on file.size, so a different count of bytes
    // read ends the run.
    if (result.originalSize != file.size)
      throw Failure(file.source.string() + ": changed while it was being packaged");
    entry.packedSize = result.packedSize;
    entry.crc = result.crc;
  };
  if (file.size != 0) {
    static constexpr const char* kIds[] = {"-lh5-", "-lh6-", "-lh7-"};
    static constexpr lzh::Method kMethods[] = {lzh::Method::kLh5, lzh::Method::kLh6,
                                               lzh::Method::kLh7};
    // Any value other than 6 or 7 selects -lh5-.
    const int which = compression == 7 ? 2 : compression == 6 ? 1 : 0;
    encode(kMethods[which]);
    std::memcpy(entry.method, kIds[which], sizeof entry.method);
  }
  // Stored whenever compression does not win, as DOS LHA does.
  if (file.size == 0 || entry.packedSize >= file.size) {
    // A tie is stored too: 1000 bytes that pack to 1000 become -lh0-. An empty file is never
    // opened here; its size and CRC are simply 0.
    std::memcpy(entry.method, "-lh0-", sizeof entry.method);
    if (file.size == 0) {
      entry.packedSize = 0;
      entry.crc = 0;
    } else {
      encode(lzh::Method::kLh0);
    }
  }
}

}  // namespace

uint64_t WriteArchive(const Product& product, int method, OutputFile& out, Progress& progress) {
  uint64_t archiveStart = out.Tell();
  for (const auto& file : product.files) {
    lzh::Entry entry = EntryFor(file);
    uint64_t headerAt = out.Tell();
    // The header's length depends on the path alone, so room is kept for it and it is written
    // once the data's size and CRC are known.
    std::string header = Header(entry);
    out.Write(header);
    WriteData(file, method, entry, out, progress);
    uint64_t end = out.Tell();
    std::string final = Header(entry);
    // A longer header would overwrite the first bytes of the data, and a shorter one would leave a
    // gap before them.
    if (final.size() != header.size()) throw Failure(entry.path + ": header changed length");
    out.Seek(headerAt);
    out.Write(final);
    // Back behind the data, or the next entry would be written over it.
    out.Seek(end);
    // Counts headers as well as data, from where the archive began and not from the start of the
    // output.
    if (end - archiveStart > static_cast<uint64_t>(layout::kMaxSegment))
      throw Failure("archive: more than 327,679,999 bytes, more than the installer can copy");
  }
  // A zero where the next header would begin tells a reader that no more entries follow.
  const char endMark = 0;
  out.Write(&endMark, 1);
  return out.Tell() - archiveStart;
}

}  // namespace mkpackage
