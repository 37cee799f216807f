// The colour scheme: the built-in sets, or the colours stored in the package.
#include <cstdint>

#include "screen/primitives.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

struct ColourPair {
  int8_t foreground, background;
};

// The built-in sets, in the order the attributes are built: alert, window, field, title, body,
// shadow, spare, bar. Field and body stand on the body background (0 mono, 1 colour); the
// title stands on the window background.
constexpr ColourPair kMono[] = {{0, 7}, {0, 7}, {7, 0}, {7, 7}, {7, 0}, {7, 0}, {7, 0}, {0, 7}};
constexpr ColourPair kColour[] = {{14, 4}, {15, 7}, {14, 1}, {14, 7},
                                  {11, 1}, {7, 0},  {15, 0}, {0, 7}};
int16_t* const kBuilt[] = {&AlertAttr, &WindowAttr, &FieldAttr, &TitleAttr,
                           &BodyAttr,  &ShadowAttr, &SpareAttr, &BarAttr};

// The order of the nine words of ColourBlock in the package file.
int16_t* const kStored[] = {&AlertAttr, &WindowAttr, &FieldAttr,      &BodyAttr, &ShadowAttr,
                            &SpareAttr, &TitleAttr,  &BodyBackground, &BarAttr};

constexpr int32_t kColourBlockOffset = 152;  // from StubLength: record length word + 148
constexpr uint16_t kColourBlockBytes = 18;

bool ReadColourBlock() {
  platform::File file;
  if (!platform::Open(PackageFileName, platform::Access::kRead, file)) return false;
  uint8_t block[kColourBlockBytes];
  uint16_t got = 0;
  bool ok = platform::Seek(file, StubLength + kColourBlockOffset) &&
            platform::Read(file, block, kColourBlockBytes, got);
  int16_t error = platform::LastError();
  // A package cut short inside its record would paint every screen in whatever happened to be
  // in the buffer; report it like a failed read instead.
  if (ok && got < kColourBlockBytes) {
    ok = false;
    error = platform::kDeviceIoError;
  }
  bool closed = platform::Close(file);
  if (!ok) {
    platform::SetError(error);
    return false;
  }
  if (!closed) return false;
  for (int i = 0; i < 9; ++i) *kStored[i] = ReadLe16(block + 2 * i);
  return true;
}

}  // namespace

bool SetColourScheme(std::string_view name) {
  bool colour = name == "COLOR";
  if (colour && ColourMode != 2) return ReadColourBlock();
  const ColourPair* set = colour ? kColour : kMono;
  BodyBackground = colour ? 1 : 0;
  for (int i = 0; i < 8; ++i) *kBuilt[i] = MakeAttr(set[i].foreground, set[i].background);
  return true;
}
