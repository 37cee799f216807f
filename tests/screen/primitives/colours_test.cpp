#include <gtest/gtest.h>

#include "platform/platform.h"
#include "screen/primitives.h"
#include "screen/state.h"
#include "support/temp_drive.h"

namespace {

struct Scheme {
  int16_t alert, window, field, body, shadow, spare, title, bar, background;
  bool operator==(const Scheme&) const = default;
};

Scheme Current() {
  return {AlertAttr, WindowAttr, FieldAttr, BodyAttr,      ShadowAttr,
          SpareAttr, TitleAttr,  BarAttr,   BodyBackground};
}

std::ostream& operator<<(std::ostream& out, const Scheme& s) {
  return out << std::hex << s.alert << " " << s.window << " " << s.field << " " << s.body << " "
             << s.shadow << " " << s.spare << " " << s.title << " " << s.bar << " " << s.background;
}

// The attribute bytes of the two built-in sets.
constexpr Scheme kMono{0x70, 0x70, 0x07, 0x07, 0x07, 0x07, 0x77, 0x70, 0};
constexpr Scheme kColour{0x4E, 0x7F, 0x1E, 0x1B, 0x07, 0x0F, 0x7E, 0x70, 1};

// The nine stored words, none of them a built-in value; one above a byte and one negative,
// to show they are taken exactly as stored.
constexpr int16_t kStoredWords[9] = {0x21, 0x32, 0x43, 0x54, 0x165, 0x76, -2, 5, 0x98};
constexpr Scheme kStored{0x21, 0x32, 0x43, 0x54, 0x165, 0x76, -2, 0x98, 5};

class Colours : public screen_test::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    PackageFileName = "PACKAGE.EXE";
    StubLength = 1000;
    ColourMode = 2;
  }
  // A package file whose record holds kStoredWords at byte 148.
  void WritePackage(size_t cutAt = std::string::npos) {
    std::string bytes(static_cast<size_t>(StubLength) + 4 + 300, '\xEE');
    for (int i = 0; i < 9; ++i) {
      size_t at = static_cast<size_t>(StubLength) + 152 + 2 * static_cast<size_t>(i);
      bytes[at] = static_cast<char>(kStoredWords[i] & 0xFF);
      bytes[at + 1] = static_cast<char>((kStoredWords[i] >> 8) & 0xFF);
    }
    WriteFile("PACKAGE.EXE", bytes.substr(0, cutAt));
  }
};

TEST_F(Colours, BuiltInSets) {
  ASSERT_TRUE(SetColourScheme("COLOR"));
  EXPECT_EQ(Current(), kColour);
  ASSERT_TRUE(SetColourScheme("MONO"));
  EXPECT_EQ(Current(), kMono);
}

TEST_F(Colours, ColourModeOtherThanTwoTakesTheStoredColours) {
  WritePackage();
  for (int16_t mode : {int16_t{5}, int16_t{14}, int16_t{0}, int16_t{-1}}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(SetColourScheme("COLOR"));  // built-in first, so each round shows a change
    ColourMode = mode;
    ASSERT_TRUE(SetColourScheme("COLOR"));
    EXPECT_EQ(Current(), kStored);
    ColourMode = 2;
  }
}

TEST_F(Colours, MonoNeverReadsThePackage) {
  // No package file at all: a read would fail.
  ColourMode = 5;
  ASSERT_TRUE(SetColourScheme("MONO"));
  EXPECT_EQ(Current(), kMono);
}

TEST_F(Colours, MissingOrShortPackageIsReported) {
  ColourMode = 5;
  platform::ClearError();
  EXPECT_FALSE(SetColourScheme("COLOR"));
  EXPECT_EQ(platform::LastError(), platform::kFileNotFound);
  // Cut inside the colour words.
  WritePackage(static_cast<size_t>(StubLength) + 160);
  platform::ClearError();
  EXPECT_FALSE(SetColourScheme("COLOR"));
  EXPECT_NE(platform::LastError(), platform::kNoError);
  // The package file was closed again each time: it can be removed.
  EXPECT_TRUE(platform::Delete("PACKAGE.EXE"));
}

}  // namespace
