/*
 * Turns a clock reading into date and time texts. The overloads that take a failure address read
 * the clock themselves and pass the result to the overloads that only format. A date and a time
 * made by two such calls come from two readings, which may fall on either side of midnight.
 */
#include "host/clock.h"

#include <time.h>

#include <cstdio>

#include "program/runtime_failure.h"

namespace quillpod {

LocalTime ReadLocalTime(FailureAddress at) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    RaiseFailure(dos_error::kInternalError, at);
  }
  return LocalTimeAt(at, now);
}

LocalTime LocalTimeAt(FailureAddress at, const timespec& moment) {
  tm local{};
  // A year past what tm holds, or a zone that cannot be read: no date at
  // all is better than a made-up one.
  if (localtime_r(&moment.tv_sec, &local) == nullptr) {
    RaiseFailure(dos_error::kInternalError, at);
  }
  // tm counts years from 1900 and months from 0. The hundredths are cut, not rounded: 499,999,999
  // ns gives 49, so CurrentTime still rounds down.
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(moment.tv_nsec / 10'000'000)};
}

std::string CurrentDate(const LocalTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day,
                now.year);
  return text;
}

std::string CurrentDate(FailureAddress at) {
  return CurrentDate(ReadLocalTime(at));
}

std::string CurrentTime(const LocalTime& now) {
  // Rounding on the total carries through minutes and hours: 12:59:59 is 46799, one more is 46800,
  // or 13:00:00.
  int seconds = now.hour * 3600 + now.minute * 60 + now.second;
  if (now.hundredths >= 50) ++seconds;
  seconds %= 24 * 3600;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

std::string CurrentTime(FailureAddress at) {
  return CurrentTime(ReadLocalTime(at));
}

}  // namespace quillpod
