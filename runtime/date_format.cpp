/*
 * Formats a DateTime with a pattern in two passes. tokenize splits the pattern into literal runs,
 * half-day markers and runs of one field letter, then decides which m runs mean minutes.
 * formatDate checks whether any half-day marker exists and then renders each token, with field
 * choosing the text by letter and run length. The ddddd, dddddd and ttttt fields call back into
 * formatDate through fixed patterns.
 */
#include "runtime/date_format.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "runtime/date.h"

namespace hvx {
namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  // Callers always pass at below text.size(), so the unsigned subtraction cannot wrap.
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[at + i]) != lower(prefix[i])) return false;
  return true;
}

// One piece of a parsed pattern: either a run of one field letter or literal text.
struct Token {
  enum Kind { Literal, Field, HalfDay } kind = Literal;
  char letter = 0;          // lower-case field letter: d m y h n s q w t
  size_t count = 0;         // run length of the letter
  std::string text;         // literal text, or the half-day marker as written
  bool minutes = false;     // an m/mm run that stands for minutes
};

std::vector<Token> tokenize(std::string_view pattern) {
  std::vector<Token> tokens;
  auto literal = [&](std::string_view text) {
    if (!tokens.empty() && tokens.back().kind == Token::Literal) tokens.back().text += text;
    else tokens.push_back(Token{Token::Literal, 0, 0, std::string(text), false});
  };
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (startsWithNoCase(pattern, i, "am/pm")) {
      // The marker is kept as written so that halfDay can copy the case of its first character.
      tokens.push_back(Token{Token::HalfDay, 0, 0, std::string(pattern.substr(i, 5)), false});
      i += 5;
    } else if (startsWithNoCase(pattern, i, "a/p")) {
      tokens.push_back(Token{Token::HalfDay, 0, 0, std::string(pattern.substr(i, 3)), false});
      i += 3;
    } else if (c == '"') {
      size_t close = pattern.find('"', i + 1);
      // An unclosed quote makes the rest of the pattern literal. Adjacent literal pieces merge
      // into one token.
      if (close == std::string_view::npos) close = pattern.size();
      literal(pattern.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '\\') {
      // A trailing backslash escapes nothing and is dropped.
      if (i + 1 < pattern.size()) literal(pattern.substr(i + 1, 1));
      i += 2;
    } else if (std::string_view("dmyhnsqwt").find(lower(c)) != std::string_view::npos) {
      size_t run = 1;
      while (i + run < pattern.size() && lower(pattern[i + run]) == lower(c)) ++run;
      tokens.push_back(Token{Token::Field, lower(c), run, {}, false});
      i += run;
    } else {
      literal(pattern.substr(i, 1));
      ++i;
    }
  }
  // m and mm mean minutes right after an hour field or right before a seconds field
  // (literal separators in between do not count).
  for (size_t k = 0; k < tokens.size(); ++k) {
    Token& t = tokens[k];
    // Runs of three or more m's always mean month names. The neighbour search skips literals, so
    // in "hh:mm" the run follows an hour and means minutes, while in "mm/dd/yy" it means the
    // month.
    if (t.kind != Token::Field || t.letter != 'm' || t.count > 2) continue;
    const Token* before = nullptr;
    for (size_t j = k; j-- > 0;)
      if (tokens[j].kind != Token::Literal) { before = &tokens[j]; break; }
    const Token* after = nullptr;
    for (size_t j = k + 1; j < tokens.size(); ++j)
      if (tokens[j].kind != Token::Literal) { after = &tokens[j]; break; }
    t.minutes = (before && before->kind == Token::Field && before->letter == 'h') ||
                (after && after->kind == Token::Field && after->letter == 's');
  }
  return tokens;
}

int dayOfYear(const DateTime& date) {
  DateTime newYear{date.year, 1, 1, 0, 0, 0};
  DateTime midnight{date.year, date.month, date.day, 0, 0, 0};
  return static_cast<int>(secondsBetween(newYear, midnight) / 86400) + 1;
}

std::string halfDay(const DateTime& date, const std::string& written) {
  bool pm = date.hour >= 12;
  bool upper = std::isupper(static_cast<unsigned char>(written[0])) != 0;
  // A three-character marker is a/p and gives one letter; any other gives two. Only the first
  // character sets the case, so "Am/pm" in the afternoon gives "PM".
  if (written.size() == 3) return std::string(1, upper ? (pm ? 'P' : 'A') : (pm ? 'p' : 'a'));
  return upper ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
}

int twelveHour(int hour) {
  // Both 0 and 12 map to 12, so 00:30 shows hour 12 and 13:00 shows hour 1.
  int h = hour % 12;
  return h == 0 ? 12 : h;
}

std::string field(const DateTime& date, const Token& t, bool twelveHourClock) {
  switch (t.letter) {
    case 'd':
      if (t.count == 1) return std::to_string(date.day);
      if (t.count == 2) return twoDigits(date.day);
      if (t.count == 3) return std::string(kDayNames[weekday(date) - 1]).substr(0, 3);
      if (t.count == 4) return kDayNames[weekday(date) - 1];
      if (t.count == 5) return shortDate(date);
      // Six or more d's give the long date.
      return longDate(date);
    case 'm':
      if (t.minutes) return t.count == 1 ? std::to_string(date.minute) : twoDigits(date.minute);
      if (t.count == 1) return std::to_string(date.month);
      if (t.count == 2) return twoDigits(date.month);
      if (t.count == 3) return std::string(kMonthNames[date.month - 1]).substr(0, 3);
      return kMonthNames[date.month - 1];
    case 'y':
      if (t.count == 1) return std::to_string(dayOfYear(date));
      if (t.count == 2) return twoDigits(date.year % 100);
      // A run of three y's, like four, prints the whole year without padding.
      return std::to_string(date.year);
    case 'h': {
      int hour = twelveHourClock ? twelveHour(date.hour) : date.hour;
      return t.count == 1 ? std::to_string(hour) : twoDigits(hour);
    }
    case 'n': return t.count == 1 ? std::to_string(date.minute) : twoDigits(date.minute);
    case 's': return t.count == 1 ? std::to_string(date.second) : twoDigits(date.second);
    // October to December give (10 - 1) / 3 + 1 = 4.
    case 'q': return std::to_string((date.month - 1) / 3 + 1);
    case 'w': return std::to_string(weekday(date));
    case 't':
      if (t.count == 5) return formatDate(date, "h:nn:ss AM/PM");
      // Any run of t other than five is copied unchanged.
      return std::string(t.count, 't');
    default: return {};
  }
}

}  // namespace

std::string formatDate(const DateTime& date, std::string_view pattern) {
  std::vector<Token> tokens = tokenize(pattern);
  bool twelveHourClock = false;
  // One half-day marker anywhere in the pattern turns every hour field to the 12-hour clock. "hh
  // a/p" at 14:05 gives "02 p", and without a marker the hour would be "14".
  for (const Token& t : tokens) twelveHourClock = twelveHourClock || t.kind == Token::HalfDay;
  std::string out;
  for (const Token& t : tokens) {
    if (t.kind == Token::Literal) out += t.text;
    else if (t.kind == Token::HalfDay) out += halfDay(date, t.text);
    else out += field(date, t, twelveHourClock);
  }
  return out;
}

std::string logStamp(const DateTime& date) { return formatDate(date, "MM/DD/YYYY hh:nn:ss a/p"); }
// Letters are case-insensitive, so "dd" and "HH" read as day and hour. With no marker the hour
// stays on the 24-hour clock.
std::string reportStamp(const DateTime& date) { return formatDate(date, "MM/dd/yyyy HH:nn:ss"); }
// MM means minutes here because the next non-literal field is seconds.
std::string timeStamp(const DateTime& date) { return formatDate(date, "HH:MM:SS"); }
std::string longDate(const DateTime& date) { return formatDate(date, "dddd, mmmm d, yyyy"); }
std::string shortDate(const DateTime& date) { return formatDate(date, "m/d/yyyy"); }

}  // namespace hvx
