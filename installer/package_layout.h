// The layout of a package file, shared by the installer that reads it and the package builder
// that writes it.
#pragma once

#include <cstdint>

namespace layout {

// The stub's patch record: magic, the package's 12-character file name (blank-padded), the
// stub's length (signed 32-bit little-endian), 8 reserved zero bytes. The builder finds the
// one occurrence of the magic and fills in the name and the length.
// inline: emitted only where it is used, so the stub, which never uses it, holds the magic
// only in its record, even in unoptimised builds.
inline constexpr char kPatchMagic[] = "ZPKSTUB1";
constexpr int kPatchMagicLength = 8;
constexpr int kPatchNameOffset = 8;
constexpr int kPatchNameLength = 12;
constexpr int kPatchLengthOffset = 20;
constexpr int kPatchRecordLength = 32;

// ConfigBlock field offsets and widths (from the record's first byte).
constexpr int kProductName = 0, kProductNameWidth = 40;
constexpr int kDefaultDir = 40, kDefaultDirWidth = 25;
constexpr int kStartCommand = 65, kStartCommandWidth = 8;
constexpr int kScreenTitle = 73, kScreenTitleWidth = 40;
constexpr int kSpareWord1 = 113;
constexpr int kColourMode = 115;
constexpr int kSpareLong = 117;
constexpr int kSpareWord2 = 121;
constexpr int kBasePath = 123, kBasePathWidth = 25;
constexpr int kColourBlock = 148, kColourBlockCount = 9;
constexpr int kStartHint = 166, kStartHintWidth = 30;
constexpr int kDirCount = 196;
constexpr int kDirList = 198;

// The SizeTable is read with a 16-bit count: at most 32,767 bytes, 8,191 sizes.
constexpr int kMaxSizes = 8191;
// A segment is copied in 10,000-byte blocks counted in 16 bits.
constexpr int32_t kCopyBlock = 10000;
constexpr int32_t kMaxSegment = 327679999;

}  // namespace layout
