// The disk space check: the cluster size measured with a one-byte probe file, the required
// space summed from SizeTable, the two shortage messages.
#include "installer/disk_space.h"

#include <cstdint>
#include <string>

#include "installer/screens.h"
#include "installer/state.h"
#include "installer/steps.h"
#include "platform/platform.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

constexpr int32_t kMaxBytes = 2147483647;

int32_t AddCapped(int32_t a, int32_t b) {
  return a > kMaxBytes - b ? kMaxBytes : a + b;
}

// The probe must not touch a file the user already has: "TST.FIL", or else the first of
// TST1.FIL .. TST9.FIL that does not exist. Empty when all of them exist.
std::string ProbeName() {
  std::string name = TargetPath + "\\TST.FIL";
  for (char c = '1'; platform::FileExists(name); ++c) {
    if (c > '9') return std::string();
    name = TargetPath + "\\TST" + c + ".FIL";
  }
  return name;
}

Step Shortage(int32_t required) {
  DrawFrame(10, 5, 12, 75, WindowAttr);
  Beep();
  PrintRounded(11, " - Insufficient Disk Space - Please Free some up and Re-try - ", FieldAttr);
  FlushKeyboard();
  WaitKey();
  Blank(11, 7, 68, WindowAttr);
  Beep();
  PrintRounded(11, " - Disk space required = " + Decimal(required) + " Bytes - ", FieldAttr);
  FlushKeyboard();
  WaitKey();
  return EndWith(kExitFailed);
}

}  // namespace

int32_t RequiredSpace(int32_t clusterEstimate) {
  int32_t sum = 0, largest = 0;
  for (int32_t i = 0; i < SizeTableBytes; i += 4) {
    uint8_t bytes[4];
    platform::BlockRead(SizeTable, static_cast<uint32_t>(i), bytes, 4);
    int32_t size = ReadLe32(bytes);
    const int32_t slack = clusterEstimate - size % clusterEstimate;
    if (slack != clusterEstimate) size = AddCapped(size, slack);
    if (size > largest) largest = size;
    sum = AddCapped(sum, size);
  }
  int32_t required = AddCapped(clusterEstimate, AddCapped(clusterEstimate, clusterEstimate));
  required = AddCapped(required, sum);
  required = AddCapped(required, largest);
  return AddCapped(required, AppendedLength);
}

Step DiskSpace() {
  HandlerInForce = Handler::kDiskError;
  if (!EnterDirectory(SourceDir)) return Failed();
  const int drive = UpperChar(TargetPath[0]) - 64;
  ProbeFlag = 1;
  int32_t clusterEstimate = 4096, available = 0;
  const int32_t freeBefore = FreeDiskBytes(drive);
  if (freeBefore != 0) {
    clusterEstimate = 8196;
    const std::string probe = ProbeName();
    if (!probe.empty()) {
      platform::File file = -1;
      if (!platform::Open(probe, platform::Access::kBinary, file)) return Failed();
      if (!platform::Write(file, "X", 1)) return Failed();
      platform::CloseAll();
      const int32_t freeAfter = FreeDiskBytes(drive);
      if (!platform::Delete(probe)) return Failed();
      // A drive whose free space does not shrink (or grows meanwhile) gives the fallback.
      if (freeBefore - freeAfter > 0) clusterEstimate = freeBefore - freeAfter;
    }
    ProbeFlag = 0;
    available = freeBefore;
  }
  const int32_t required = RequiredSpace(clusterEstimate);
  if (required <= available) return Step::kExtractPayload;
  return Shortage(required);
}
