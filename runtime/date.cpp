/*
 * Converts DateTime values through a day count from 1970-01-01, then offsets that count by the
 * zero date so serials count from 30 December 1899. Serial seconds are the common form:
 * differences, additions and the double serial all pass through toSerialSeconds and
 * fromSerialSeconds.
 */
#include "runtime/date.h"

#include <cmath>

#include "runtime/error.h"

namespace hvx {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (era-based civil-day count).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March puts the leap day at the end of the year. For example, January 2000
  // is handled as month 11 of year 1999.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// daysFromCivil(1899, 12, 30) is -25569, so subtracting it makes 1970-01-01 serial day 25569.
const int64_t kZeroDateDays = daysFromCivil(1899, 12, 30);

// Rounds toward negative infinity, unlike /. floorDiv(-1, 86400) is -1, so one second before the
// zero date is 23:59:59 on 29 December 1899.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool isZeroDate(const DateTime& date) { return date == DateTime{}; }

int64_t toSerialSeconds(const DateTime& date) {
  int64_t days = daysFromCivil(date.year, date.month, date.day) - kZeroDateDays;
  return days * kSecondsPerDay + date.hour * 3600 + date.minute * 60 + date.second;
}

DateTime fromSerialSeconds(int64_t seconds) {
  int64_t days = floorDiv(seconds, kSecondsPerDay);
  int64_t rest = seconds - days * kSecondsPerDay;
  DateTime date;
  civilFromDays(days + kZeroDateDays, date.year, date.month, date.day);
  date.hour = static_cast<int>(rest / 3600);
  date.minute = static_cast<int>(rest / 60 % 60);
  date.second = static_cast<int>(rest % 60);
  return date;
}

double toDateSerial(const DateTime& date) {
  // Before the zero date the whole part counts days back and the fraction still counts the
  // time forward, so 6 pm on 28 December 1899 is -2.75.
  int64_t days = daysFromCivil(date.year, date.month, date.day) - kZeroDateDays;
  double time = (date.hour * 3600 + date.minute * 60 + date.second) / static_cast<double>(kSecondsPerDay);
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

DateTime fromDateSerial(double serial) {
  // Years 100 to 9999 are the range of the language's dates.
  if (!(serial > -657435.0 && serial < 2958466.0)) throw RuntimeError(kErrOverflow);
  double whole = std::trunc(serial);
  // The magnitude of the fraction counts forward from the whole day. For -2.75, whole is -2 and
  // time is 64800, giving a total of -108000. floorDiv splits that into day -2 and 64800 seconds,
  // which is 18:00 on 28 December.
  int64_t time = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
  DateTime date = fromSerialSeconds(static_cast<int64_t>(whole) * kSecondsPerDay + time);
  // A serial just under the upper bound can round up to midnight on 1 January 10000, and this
  // check catches it.
  if (date.year > 9999) throw RuntimeError(kErrOverflow);
  return date;
}

int64_t secondsBetween(const DateTime& from, const DateTime& to) {
  return toSerialSeconds(to) - toSerialSeconds(from);
}

DateTime addSeconds(const DateTime& date, int64_t seconds) {
  return fromSerialSeconds(toSerialSeconds(date) + seconds);
}

int weekday(const DateTime& date) {
  // 1970-01-01 was a Thursday (5 when Sunday is 1).
  int64_t days = daysFromCivil(date.year, date.month, date.day);
  // Adding 7 keeps a negative remainder positive. Day -1 gives (-1 + 7 + 4) % 7 + 1 = 4, a
  // Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
}

bool isValidDate(const DateTime& date) {
  // The year itself is not range checked. Leap years follow the Gregorian rule, so 1900-02-29 is
  // invalid and 2000-02-29 is valid.
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  int last = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
  return date.day <= last && date.hour >= 0 && date.hour < 24 && date.minute >= 0 &&
         date.minute < 60 && date.second >= 0 && date.second < 60;
}

}  // namespace hvx
