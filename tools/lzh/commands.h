// The archiver's commands; each returns the exit status.
#pragma once

#include "tools/lzh/command_line.h"

namespace lzhtool {

int RunList(const CommandLine& line);     // l, v
int RunExtract(const CommandLine& line);  // e, x, t, p
int RunUpdate(const CommandLine& line);   // a, u, f, m, d

}  // namespace lzhtool
