// Date and time texts.  The clock is read by the caller and the texts are
// made from that reading, so they can be tested for any moment.
#pragma once

#include <time.h>

#include <string>

#include "program/failure_address.h"

namespace quillpod {

struct LocalTime {
  int year;
  int month;  // 1-12
  int day;    // 1-31
  int hour;   // 0-23
  int minute;
  int second;
  int hundredths;
};

// The host's local time now; a clock that cannot be read, or a moment the
// local calendar cannot hold, is error 51 at `at`.
LocalTime ReadLocalTime(FailureAddress at);
LocalTime LocalTimeAt(FailureAddress at, const timespec& moment);

// "MM-DD-YYYY".
std::string CurrentDate(const LocalTime& now);
std::string CurrentDate(FailureAddress at);
// "HH:MM:SS", rounded to the nearest second; from 23:59:59.50 on it reads
// 00:00:00 (the date is not advanced).
std::string CurrentTime(const LocalTime& now);
std::string CurrentTime(FailureAddress at);

}  // namespace quillpod
