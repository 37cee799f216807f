// Names shown on a host terminal (the host build only: the DOS build shows names in its code
// page as they are).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lzhtool {

// The name as a host terminal shows it: UTF-8 kept, control characters (C0, DEL, C1) and bytes
// that are not UTF-8 as '?'; width (when given) receives its width in terminal columns.
std::string TerminalName(std::string_view name, size_t* width);

}  // namespace lzhtool
