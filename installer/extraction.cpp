// Payload extraction: the archive, the archiver and the read-me copied out of the package file
// into the target directory with the progress frames, then the archiver's listing.
#include <string>

#include "installer/archiver.h"
#include "installer/configuration.h"
#include "installer/package_layout.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/state.h"

namespace {

constexpr char kListCommand[] = "~LHA l /x1 ~PACK1.LZH > ~files.lst";

bool CopyBlock16(platform::File source, platform::File output, uint16_t count) {
  uint16_t got = 0;
  if (!platform::ReadToBlock(source, CopyBlock, 0, count, got)) return false;
  if (got != count) {
    // The package was checked at start-up; a short read now means the file went bad.
    platform::SetError(platform::kDeviceIoError);
    return false;
  }
  return platform::WriteFromBlock(output, CopyBlock, 0, count);
}

// Copies length bytes from the source's position to the output file, then closes it.
bool CopySegment(platform::File source, platform::File output, int32_t length) {
  const int32_t blocks = length / layout::kCopyBlock;
  const uint16_t remainder = static_cast<uint16_t>(length % layout::kCopyBlock);
  for (int32_t i = 0; i < blocks; ++i) {
    if (!CopyBlock16(source, output, layout::kCopyBlock)) return false;
    ProgressPhase = ProgressPhase == 4 ? 1 : static_cast<int16_t>(ProgressPhase + 1);
    PrintAt(18, 30, ProgressFrames[ProgressPhase - 1], FieldAttr);
    PrintAt(18, 49, ProgressFrames[ProgressPhase - 1], FieldAttr);
    // Nothing waits for a key while a segment is copied, so the animation is shown here.
    platform::PresentProgress();
  }
  if (!CopyBlock16(source, output, remainder)) return false;
  return platform::Close(output);
}

}  // namespace

Step ExtractPayload() {
  PrintAt(18, 29, " - Installing Files - ", FieldAttr);
  if (CopyBlock < 0 && !platform::AllocBlock(layout::kCopyBlock, CopyBlock)) return Failed();
  platform::File source = -1;
  int32_t fileLength = 0;
  if (!platform::Open(PackageFileName, platform::Access::kRead, source) ||
      !platform::Length(source, fileLength))
    return Failed();
  GuardTemporaries();
  int32_t position = StubLength;
  for (int segment = 0; segment < 4; ++segment) {
    if (segment == 3 && position == fileLength) break;  // no read-me
    int32_t length = 0;
    const Reading got = ReadSegmentLength(source, fileLength, position, length);
    if (got == Reading::kFailed) return Failed();
    if (got == Reading::kDamaged) return DamagedPackage();
    if (segment == 0) {
      position += length;  // ConfigBlock, read at start-up
      continue;
    }
    platform::File output = -1;
    const char* name = segment == 3 ? "\\READTHIS.INS" : kTemporaries[segment - 1];
    if (!platform::Open(TargetPath + name, platform::Access::kReplace, output)) return Failed();
    if (segment == 3) ReadmePresent = 1;
    if (!CopySegment(source, output, length)) return Failed();
    position += length;
  }
  platform::CloseAll();
  if (!EnterDirectory(TargetPath)) return Failed();
  // Whether the listing is whole shows in the listing itself; only a stopped archiver is
  // reported here.
  if (!RunArchiver(kListCommand)) return Failed();
  return Step::kUnpackArchive;
}
