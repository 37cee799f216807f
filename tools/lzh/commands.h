// The archiver's commands; each returns the exit status.
#pragma once

#include "tools/lzh/command_line.h"

namespace lzhtool {

int RunList(const CommandLine& line);     // l, v
int RunExtract(const CommandLine& line);  // e, x, t
int RunAdd(const CommandLine& line);      // a

}  // namespace lzhtool
