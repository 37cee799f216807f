// The DOS archiver reads archives only: the -lh5- encoder and the add command would not fit
// beside the decoders in one 64 KB code segment. Packages are built on the host.
#include "platform/platform.h"
#include "tools/lzh/commands.h"
#include "tools/lzh/report.h"

namespace lzhtool {

int RunUpdate(const CommandLine&) {
  platform::WriteErr(
      "lzh: a, u, f, m and d are not in the DOS build (archives are made on the host)\n");
  return kFatal;
}

}  // namespace lzhtool
