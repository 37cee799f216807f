// The configuration record reader as the installer runs it: the package file on a headless
// drive, read through the platform's files. The first byte chooses the stub's length.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/common/start_directory.h"
#include "installer/configuration.h"
#include "installer/state.h"
#include "platform/headless/headless.h"
#include "screen/state.h"

namespace {

const std::string& Drive() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/zp_fuzz_config_XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const BackToStartDirectory back;
  if (size == 0 || size > 200000) return 0;
  headless::Reset();
  headless::SetDrives("C=" + Drive());
  FILE* out = std::fopen((Drive() + "/PKG.EXE").c_str(), "wb");
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  StubLength = data[0] % 64;
  platform::File file = -1;
  if (!platform::Open("C:\\PKG.EXE", platform::Access::kRead, file)) abort();
  const Reading got = ReadConfigRecord(file, static_cast<int32_t>(size - 1));
  if (got == Reading::kRead && (SizeTableBytes % 4 != 0 || AppendedLength < 4)) abort();
  platform::CloseAll();
  return 0;
}
