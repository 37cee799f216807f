#include "installer/patch_record.h"

#include "screen/state.h"
#include "screen/text.h"

// Written byte by byte so that the magic stands in the program exactly once, here, where the
// builder searches for it. The length -1 marks a stub that was never patched. Volatile keeps
// the compiler from folding the unpatched values into the code.
volatile uint8_t PatchRecord[layout::kPatchRecordLength] = {
    'Z',  'P',  'K',  'S',  'T', 'U', 'B', '1',                      // magic
    ' ',  ' ',  ' ',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',  // PackageFileName
    0xFF, 0xFF, 0xFF, 0xFF,                                          // StubLength
    0,    0,    0,    0,    0,   0,   0,   0,                        // reserved
};

bool ReadPatchRecord() {
  uint8_t record[layout::kPatchRecordLength];
  for (int i = 0; i < layout::kPatchRecordLength; ++i) record[i] = PatchRecord[i];
  PackageFileName = TrimRight(std::string_view(
      reinterpret_cast<const char*>(record + layout::kPatchNameOffset), layout::kPatchNameLength));
  StubLength = ReadLe32(record + layout::kPatchLengthOffset);
  return StubLength > 0 && !PackageFileName.empty();
}
