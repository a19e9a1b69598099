#pragma once
#include <cstdint>

#include "runtime/clock.h"

// Calendar arithmetic on DateTime values: the date serial the language uses (days since
// 30 December 1899, time as the fraction of a day), whole-second differences and weekdays.
namespace hvx {

// The zero date, midnight at the start of 30 December 1899, stands for "not set".
bool isZeroDate(const DateTime& date);

// Seconds since the zero date, counting every day as 86400 seconds (no time zones).
int64_t toSerialSeconds(const DateTime& date);
DateTime fromSerialSeconds(int64_t seconds);

// The date serial as a double: 0.0 is the zero date, 1.5 is noon on 31 December 1899.
// fromDateSerial rounds to the nearest second; error 6 outside years 100 to 9999.
double toDateSerial(const DateTime& date);
DateTime fromDateSerial(double serial);

// Whole seconds from `from` to `to` (negative when `to` is earlier).
int64_t secondsBetween(const DateTime& from, const DateTime& to);
DateTime addSeconds(const DateTime& date, int64_t seconds);

// 1 for Sunday up to 7 for Saturday.
int weekday(const DateTime& date);

// A real calendar date with a time of day inside 00:00:00..23:59:59.
bool isValidDate(const DateTime& date);

}  // namespace hvx
