#pragma once

#include <string_view>

// The full-screen read-me viewer with printing (F10). False when a platform operation failed
// (the error code tells which); the caller's handler takes over then.
bool ShowReadMe(std::string_view fileName, int clearFirst);
