/*
 * Splits a packed DOS timestamp into bit fields, turns the date into days since 1970 and adds the
 * time of day in seconds.
 */
#include "lzh/dos_time.h"

namespace lzh {
namespace {

bool DaysFromCivil(uint32_t year, uint32_t month, uint32_t day, uint32_t& days) {
  static constexpr uint16_t kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Leap days from 1970 up to the start of this year: 1980 gives 11 / 4 = 2, for 1972 and 1976.
  uint32_t leapsBefore = (year - 1969) / 4 - (year - 1901) / 100 + (year - 1601) / 400;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  days = (year - 1970) * 365 + leapsBefore + kBefore[month - 1] + (leap && month > 2) + day - 1;
  return true;
}

}  // namespace

uint32_t UnixTimeFromDos(uint32_t dosDateTime) {
  uint32_t time = dosDateTime & 0xFFFF;
  uint32_t date = dosDateTime >> 16;
  uint32_t days = 0;
  if (!DaysFromCivil(1980 + (date >> 9), (date >> 5) & 15, date & 31, days)) return 0;
  uint32_t seconds = (time >> 11) * 3600 + ((time >> 5) & 63) * 60 + (time & 31) * 2;
  // Compared by division because the product below could wrap for dates in 2106 and 2107.
  if (days > (UINT32_MAX - seconds) / 86400) return UINT32_MAX;
  return days * 86400 + seconds;
}

}  // namespace lzh
