// MS-DOS dates and times (date in the high word, time in the low word) as seconds since
// 1970-01-01, with no time zone: the fields are taken as they stand.
#pragma once

#include <cstdint>

namespace lzh {

// 0 for an impossible date; dates past 2106 are kept at the largest value.
uint32_t UnixTimeFromDos(uint32_t dosDateTime);

}  // namespace lzh
