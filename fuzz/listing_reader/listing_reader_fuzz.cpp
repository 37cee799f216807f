// The listing reader as both passes of the unpacking run it: every name line read from
// "~FILES.LST" on a headless drive, the safe ones collected into directories, sorted and
// mapped below a target. A name that passes the safety check must map inside the target.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/common/start_directory.h"
#include "installer/listing.h"
#include "installer/state.h"
#include "platform/headless/headless.h"
#include "screen/state.h"

namespace {

const std::string& Drive() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/zp_fuzz_listing_XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const BackToStartDirectory back;
  if (size > 100000) return 0;
  headless::Reset();
  headless::SetDrives("C=" + Drive());
  FILE* out = std::fopen((Drive() + "/~FILES.LST").c_str(), "wb");
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  platform::File file = -1;
  if (!platform::Open("C:\\~FILES.LST", platform::Access::kRead, file)) abort();
  std::vector<std::string> dirs;
  std::string seen;
  bool topLevel = false;
  size_t lines = 0;
  ListingLine line = FirstListingName(file);
  for (; line == ListingLine::kName; line = NextListingName(file)) {
    if (++lines > size) abort();  // every line takes at least one byte
    if (!SafeEntryName(CurrentLine)) continue;
    if (CurrentLine.find('/') == std::string::npos)
      topLevel = true;
    else
      CollectDirectory(CurrentLine, dirs, seen);
  }
  platform::CloseAll();
  const std::vector<std::string> sorted = SortByLength(dirs);
  if (sorted.size() != dirs.size()) abort();
  const int16_t rootCut = FindRootCut(sorted, topLevel);
  TargetPath = "C:\\APP";
  for (const std::string& dir : sorted) {
    std::string path = dir.substr(0, dir.size() - 1);
    for (char& c : path)
      if (c == '/') c = '\\';
    const std::string mapped = MapBelowTarget(path, rootCut);
    if (mapped.compare(0, TargetPath.size(), TargetPath) != 0) abort();
    if (mapped.size() > TargetPath.size() && mapped[TargetPath.size()] != '\\') abort();
    if (("\\" + mapped + "\\").find("\\..\\") != std::string::npos) abort();
  }
  return 0;
}
