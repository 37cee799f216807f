// The directory level list of a target such as C:\A\B\C: C:\A, C:\A\B, C:\A\B\C.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> DirectoryLevels(std::string_view target);

// True when the target holds no character that DOS forbids in a path or that the command
// interpreter would act on.
bool PlainTargetPath(std::string_view target);
