#pragma once
#include <string>
#include <string_view>

#include "runtime/clock.h"

// Rendering of dates and times with Format-style patterns, English names, "/" as the date
// separator and ":" as the time separator.
//
// Pattern tokens (letters are case-insensitive):
//   d dd ddd dddd       day, two-digit day, "Thu", "Thursday";  ddddd short date, dddddd long date
//   m mm mmm mmmm       month, two-digit month, "Mar", "March"; m and mm are minutes right after
//                       an hour token or right before a seconds token ("hh:mm:ss")
//   yy yyyy  y          two- or four-digit year; y alone is the day of the year
//   h hh  n nn  s ss    hour, minute, second (hh/nn/ss two digits)
//   ttttt               the time as "h:nn:ss AM/PM"
//   AM/PM am/pm A/P a/p the half-day marker in the case written; its presence turns the hours
//                       to the 12-hour clock (12 for midnight and noon)
//   q  w                quarter, weekday (1 = Sunday)
//   / :                 the date and time separators
//   "text" \c           literal text and a literal character
// Any other character is copied.
namespace hvx {

std::string formatDate(const DateTime& date, std::string_view pattern);

// The stamps the program prints.
std::string logStamp(const DateTime& date);      // "MM/DD/YYYY hh:nn:ss a/p"  -> "03/07/2024 02:05:09 p"
std::string reportStamp(const DateTime& date);   // "MM/dd/yyyy HH:nn:ss"      -> "03/07/2024 14:05:09"
std::string timeStamp(const DateTime& date);     // "HH:MM:SS" (24-hour)       -> "14:05:09"
std::string longDate(const DateTime& date);      // "dddd, mmmm d, yyyy"       -> "Thursday, March 7, 2024"
std::string shortDate(const DateTime& date);     // "m/d/yyyy"                 -> "3/7/2024"

}  // namespace hvx
