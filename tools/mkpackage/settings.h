// The package's settings, judged: every record field within its width and in code page 437,
// the paths in the forms the installer needs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkpackage/options.h"

namespace mkpackage {

struct Settings {
  // Record texts in code page 437, without padding.
  std::string productName, defaultDir, startCommand, screenTitle, basePath, startHint;
  int16_t colourMode = 2;
  std::array<int16_t, 9> colours{};
  std::string packageName;  // the 8.3 name the installer opens itself by
  std::filesystem::path productDir, output, stub, archiver;
  std::optional<std::filesystem::path> readme;
  int method = 5;  // the archive's -lh5-, -lh6- or -lh7-
  bool longNames = false, followLinks = false, quiet = false;
  bool replaceUnmappable = false;  // "?" for characters that code page 437 lacks
};

// The built-in colour set of a colour display, in ColourBlock order.
constexpr std::array<int16_t, 9> kBuiltInColours = {0x4E, 0x7F, 0x1E, 0x1B, 0x07,
                                                    0x0F, 0x7E, 1,    0x70};

// toolDir is where mkpackage lies: the default stub and archiver are beside it. Problems are
// added to errors, each naming the option as names has it ("--product" when it has none).
std::optional<Settings> MakeSettings(const Options& options, const std::filesystem::path& toolDir,
                                     std::vector<std::string>& errors,
                                     const OptionNames& names = {});

// The archive's common directory: the last name of BasePath, ROOT for a drive's root.
std::string CommonDirectory(const std::string& basePath);

// The target the installer proposes: DefaultDir, or in drive-only mode drive C and BasePath's
// directory; a root in the two-character form (C:) the installer turns it into.
std::string DefaultTarget(const Settings& settings);

bool IsNoChoice(const std::string& defaultDir);
bool IsNoStart(const std::string& startCommand);

}  // namespace mkpackage
