/*
 * Reads the host's wall clock as local time and formats it as date and time text; the overloads
 * taking a LocalTime format a given moment, the others read the clock first.
 */
#include "io/clock.h"

#include <time.h>

#include <cstdio>

namespace quillpod {

LocalTime ReadLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0; nanoseconds are cut down to hundredths, 0 to 99.
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::string CurrentDate(const LocalTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day,
                now.year);
  return text;
}

std::string CurrentDate() { return CurrentDate(ReadLocalTime()); }

std::string CurrentTime(const LocalTime& now) {
  int seconds = now.hour * 3600 + now.minute * 60 + now.second;
  // Half a second or more rounds up: 23:59:59 with 50 hundredths makes 86400, which the modulo
  // wraps to 00:00:00.
  if (now.hundredths >= 50) ++seconds;
  seconds %= 24 * 3600;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

std::string CurrentTime() { return CurrentTime(ReadLocalTime()); }

}  // namespace quillpod
