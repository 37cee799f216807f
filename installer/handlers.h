// The messages of the disk error handler.
#pragma once

#include <cstdint>
#include <string>

// The message line for an error code: the rules of the disk error handler in their order, a
// later match replacing an earlier one, and a message of our own naming the failure for the
// codes that no rule names.
std::string DiskErrorMessage(int16_t code, int16_t probeFlag);
