#pragma once

#include <chrono>
#include <ctime>

#include "platform/clock.h"

namespace zelbus::test {

// A wall time given in local date and time, for clocks that must show a known day.
inline Clock::WallTime localTime(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond = 0) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return Clock::WallTime::clock::from_time_t(std::mktime(&local)) +
         std::chrono::milliseconds(millisecond);
}

}  // namespace zelbus::test
