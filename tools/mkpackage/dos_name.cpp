/*
 * Decides whether a name or a directory path can exist on DOS and words the answer as the end of a
 * sentence, such as "ends in a dot", which the caller puts after the name. An empty answer means
 * the text is acceptable. A path is split at its backslashes and each part goes through the same
 * test as a file name, so both follow one set of rules.
 */
#include "tools/mkpackage/dos_name.h"

#include <array>
#include <cstdint>

#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

// A file of a device's name opens the device instead, whatever its extension.
bool IsDeviceName(std::string_view base) {
  static constexpr std::array<std::string_view, 5> kDevices = {"CON", "PRN", "AUX", "NUL",
                                                               "CLOCK$"};
  for (auto device : kDevices)
    if (base == device) return true;
  // COM1 to COM9 and LPT1 to LPT9 are devices; COM0 and COM10 are ordinary names.
  return base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT") &&
         base[3] >= '1' && base[3] <= '9';
}

std::string CharacterProblem(std::string_view name) {
  for (char c : name) {
    // The cast makes bytes from 0x80 up compare as large numbers where char is signed; as negative
    // values they would pass for control characters.
    auto byte = static_cast<uint8_t>(c);
    if (c == ' ') return "holds a space, which would split the archiver's command line";
    if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    if (byte >= 0x80) return "holds a character outside ASCII";
    if (std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos)
      return std::string("holds the character ") + c + ", which DOS does not allow in names";
  }
  return {};
}

}  // namespace

std::string DosNameProblem(std::string_view name, bool longNames) {
  if (name.empty()) return "is empty";
  if (auto problem = CharacterProblem(name); !problem.empty()) return problem;
  if (name.back() == '.') return "ends in a dot";
  // Without a dot, find returns npos and the base is the whole name. With several dots it ends at
  // the first, so NUL.TAR.GZ is still caught as a device.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty()) return "starts with a dot";
  if (IsDeviceName(base)) return "is the DOS device name " + std::string(base);
  // Only the 8.3 rules follow; the tests above hold for long names too.
  if (longNames) return {};
  if (base.size() > 8) return "has more than 8 characters before the extension (not an 8.3 name)";
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return "has more than one dot";
    if (extension.size() > 3) return "has an extension of more than 3 characters";
  }
  return {};
}

std::string DosPathProblem(std::string_view path, bool longNames) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || path[0] < 'A' ||
      (path[0] > 'Z' && path[0] < 'a') || path[0] > 'z')
    return "must start with a drive letter, a colon and a backslash (such as C:\\APPS)";
  if (path.size() == 3) return {};
  if (path.back() == '\\') return "must not end in a backslash";
  // For C:\APPS\NEW the parts are 3 to 7 and 8 to 11; start then becomes 12, past the size of 11,
  // and the loop ends. Two backslashes in a row give an empty part, which is refused.
  for (size_t start = 3; start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    // Device names are compared in capitals, so the part is upper-cased for the test, while the
    // message shows it as typed.
    if (auto problem = DosNameProblem(Upper(part), longNames); !problem.empty())
      return "has a directory name \"" + std::string(part) + "\" that " + problem;
    start = end + 1;
  }
  return {};
}

}  // namespace mkpackage
