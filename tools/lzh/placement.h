// Writing a file so that no one ever finds a part of it, or wrong contents, under its final
// name: a file that replaces another is written under a fresh temporary name in the same
// directory and renamed into place only when complete and checked. (A new name on the host
// goes to a file written without any name, see OpenNewFile.)
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lzhtool {

// The directory part of a DOS path, with its separator: "A\B\" of "A\B\C", "C:" of "C:X".
std::string_view DirectoryOf(std::string_view dosPath);

// Creates and opens an unused name beside finalPath ("~LZH0000.TMP" in its directory). A signal
// that breaks the program off deletes it, until RenameOver or DiscardTemporary.
bool OpenTemporaryBeside(std::string_view finalPath, std::string& tempPath, platform::File& file);
// Deletes the temporary.
void DiscardTemporary(std::string_view temp);

// Renames temp to final, replacing a file that stands under the final name.
bool RenameOver(std::string_view temp, std::string_view final);

}  // namespace lzhtool
