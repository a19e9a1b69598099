/*
 * Parses and formats numbers for the run-time's conversion functions, and does checked integer
 * arithmetic. Val and parseNumericText both scan with readRadix for &H and &O prefixes and with
 * readDecimal for sign, digits, point and exponent, then turn the digits into a value with
 * radixValue or decimalValue. Val tolerates blanks and trailing text, while parseNumericText
 * requires the whole trimmed text to be a number. CDbl, CLng, CInt and CByte build on
 * parseNumericText and on the range checks of toInt16, toInt32 and toByte, which round with
 * roundHalfEven first. Str and CStr share formatDouble and differ only in the leading blank and
 * the leading zero.
 */
#include "runtime/numeric.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "runtime/error.h"

namespace hvx {
namespace {

// Blanks are space, tab, LF and CR only; Val skips them anywhere in a number, parseNumericText
// only at its ends.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no digit of the radix, so '8' ends an octal number and 'G' a
// hexadecimal one.
int digitValue(char c, int radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return (d >= 0 && d < radix) ? d : -1;
}

// Hexadecimal and octal texts give the two's-complement value of the smallest of the
// 16- and 32-bit integers that holds their digits, so "&HFFFF" is -1 and "&H10000" 65536.
double radixValue(uint64_t digits) {
  const uint64_t max16 = 0xFFFF, max32 = 0xFFFFFFFFull;
  if (digits <= max16) return static_cast<int16_t>(static_cast<uint16_t>(digits));
  if (digits <= max32) return static_cast<int32_t>(static_cast<uint32_t>(digits));
  throw RuntimeError(kErrOverflow);
}

// Locale-independent decimal reading of "[-]digits[.digits][e[+-]digits]"; error 6 when
// the value is too large for a double, 0 when it is too small.
double decimalValue(const std::string& text, bool negativeExponent) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  // from_chars reports out of range both for overflow and for underflow; the exponent's sign tells
  // them apart, so "1e-400" gives 0 while "1e400" or "-1e400" raise error 6.
  if (ec == std::errc::result_out_of_range) {
    if (negativeExponent) return 0.0;
    throw RuntimeError(kErrOverflow);
  }
  if (ec != std::errc() || end != text.data() + text.size()) return 0.0;
  return value;
}

// Reads "&H..." / "&O..." at text[i] (text[i] == '&'). Blanks between digits are skipped
// when skipBlanks is set. Returns nullopt when no radix prefix is there.
struct RadixRead {
  uint64_t digits = 0;
  int radix = 0;
  size_t digitCount = 0;
  size_t end = 0;
};
std::optional<RadixRead> readRadix(std::string_view text, size_t i, bool skipBlanks) {
  // Needs '&' followed by H or O; a lone '&' at the end, or '&' before any other letter, falls
  // back to decimal reading in the callers.
  if (i + 1 >= text.size() || text[i] != '&') return std::nullopt;
  char kind = text[i + 1];
  RadixRead r;
  if (kind == 'H' || kind == 'h') r.radix = 16;
  else if (kind == 'O' || kind == 'o') r.radix = 8;
  else return std::nullopt;
  i += 2;
  for (; i < text.size(); ++i) {
    if (skipBlanks && isBlank(text[i])) continue;
    int d = digitValue(text[i], r.radix);
    if (d < 0) break;
    r.digits = r.digits * r.radix + static_cast<uint64_t>(d);
    // Checked after every digit, so the uint64 accumulator never wraps: "&H100000000", nine
    // digits, raises error 6 here, before radixValue is reached.
    if (r.digits > 0xFFFFFFFFull) throw RuntimeError(kErrOverflow);
    // digitCount lets parseNumericText reject a bare "&H", which Val reads as 0.
    ++r.digitCount;
  }
  r.end = i;
  return r;
}

// The decimal number at the start of text: sign, digits, point, exponent (E or D).
// Collected into canonical form for from_chars.
struct DecimalRead {
  std::string canonical;     // e.g. "-12.5e3", without a leading '+'
  bool hasMantissaDigit = false;
  // Texts such as ".", "-" or "+." have no mantissa digit and count as no number.
  bool negativeExponent = false;
  size_t end = 0;
};
DecimalRead readDecimal(std::string_view text, size_t i, bool skipBlanks) {
  DecimalRead r;
  auto skip = [&] {
    while (skipBlanks && i < text.size() && isBlank(text[i])) ++i;
  };
  skip();
  // A leading '+' is dropped because from_chars does not accept it; only '-' is carried into
  // canonical.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') r.canonical += '-';
    ++i;
  }
  skip();
  bool seenPoint = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (skipBlanks && isBlank(c)) continue;
    if (isDigit(c)) {
      r.canonical += c;
      r.hasMantissaDigit = true;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      r.canonical += '.';
    } else {
      break;
    }
  }
  r.end = i;
  // Without a mantissa digit no exponent is read, so "e5" is no number.
  if (!r.hasMantissaDigit) return r;
  // Exponent: only taken when at least one digit follows the letter (and its sign).
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    // D is written as e because from_chars only knows e: "1.5D2" becomes "1.5e2".
    std::string exponent = "e";
    auto skipJ = [&] {
      while (skipBlanks && j < text.size() && isBlank(text[j])) ++j;
    };
    skipJ();
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negative = text[j] == '-';
      if (negative) exponent += '-';
      ++j;
    }
    bool any = false;
    for (; j < text.size(); ++j) {
      if (skipBlanks && isBlank(text[j])) continue;
      if (!isDigit(text[j])) break;
      exponent += text[j];
      any = true;
    }
    // When no digit follows the letter, end stays after the mantissa: Val("12E") is 12, while
    // parseNumericText rejects "12E" because end falls short of the text.
    if (any) {
      r.canonical += exponent;
      r.negativeExponent = negative;
      r.end = j;
    }
  }
  return r;
}

// NaN and both infinities raise error 6 instead of being formatted.
void checkFinite(double value) {
  if (!std::isfinite(value)) throw RuntimeError(kErrOverflow);
}

// Up to 15 significant digits without trailing zeros; scientific ("1E+15", "1E-05") below
// 1E-4 and from 1E+15 up. leadingZero chooses "0.5" over ".5".
std::string formatDouble(double value, bool leadingZero) {
  checkFinite(value);
  if (value == 0) return "0";
  char buffer[64];
  // Precision 14 in scientific form gives 15 significant digits, one before the point and 14 after
  // it.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) throw RuntimeError(kErrOverflow);
  std::string_view text(buffer, static_cast<size_t>(end - buffer));  // "-d.ddddddddddddddde+XX"
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t ePos = text.find('e');
  std::string digits;
  // Collects the mantissa's digits without the point: "1.23450000000000e+03" gives
  // "123450000000000", trimmed below to "12345", with exponent 3.
  for (char c : text.substr(0, ePos))
    if (isDigit(c)) digits += c;
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is parsed with the
  // number.
  std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    int magnitude = std::abs(exponent);
    // The exponent always has at least two digits, so 1e-5 gives "1E-05".
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent < 0) {
    if (leadingZero) out += '0';
    out += '.';
    // For 0.05, digits are "5" and the exponent is -2, so one zero goes between the point and the
    // digits: "0.05", or ".05" without leadingZero.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    size_t integerDigits = static_cast<size_t>(exponent) + 1;
    // For 1200, digits are "12" with exponent 3, so four integer places pad two zeros; 1234.5 has
    // digits "12345" and gives "1234.5".
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
    }
  }
  return out;
}

}  // namespace

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double fraction = value - floor;  // exact for every double
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  // A tie goes to the even neighbour; fmod keeps the sign, so for -2.5 floor is -3, fmod gives -1
  // and the result is -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int16_t toInt16(double value) {
  double r = roundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) throw RuntimeError(kErrOverflow);  // NaN fails too
  return static_cast<int16_t>(r);
}

int32_t toInt32(double value) {
  double r = roundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw RuntimeError(kErrOverflow);
  return static_cast<int32_t>(r);
}

uint8_t toByte(double value) {
  double r = roundHalfEven(value);
  // -0.4 rounds to -0.0, which passes the range test and gives 0.
  if (!(r >= 0.0 && r <= 255.0)) throw RuntimeError(kErrOverflow);
  return static_cast<uint8_t>(r);
}

int32_t add32(int32_t a, int32_t b) {
  int32_t r;
  // The builtin computes the exact result and reports whether it fits the type of r; for the
  // 16-bit versions that is int16_t, so 32767 + 1 raises error 6.
  if (__builtin_add_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}
int32_t sub32(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}
int32_t mul32(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}
int32_t idiv32(int32_t a, int32_t b) {
  if (b == 0) throw RuntimeError(kErrDivisionByZero);
  // INT32_MIN / -1 would be 2147483648, which does not fit, and the signed division itself would
  // be undefined.
  if (a == std::numeric_limits<int32_t>::min() && b == -1) throw RuntimeError(kErrOverflow);
  // Division truncates toward zero: -7 / 2 is -3.
  return a / b;
}
int16_t add16(int16_t a, int16_t b) {
  int16_t r;
  if (__builtin_add_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}
int16_t sub16(int16_t a, int16_t b) {
  int16_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}
int16_t mul16(int16_t a, int16_t b) {
  int16_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw RuntimeError(kErrOverflow);
  return r;
}

double Val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (auto radix = readRadix(text, i, true)) return radixValue(radix->digits);
  DecimalRead decimal = readDecimal(text, i, true);
  // No digits means 0, as for Val("abc") and Val("").
  if (!decimal.hasMantissaDigit) return 0.0;
  return decimalValue(decimal.canonical, decimal.negativeExponent);
}

std::optional<double> parseNumericText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  if (text.empty()) return std::nullopt;
  if (auto radix = readRadix(text, 0, false)) {
    // A bare "&H", or one with a non-digit after its digits such as "&H1G", is not numeric.
    if (radix->digitCount == 0 || radix->end != text.size()) return std::nullopt;
    return radixValue(radix->digits);
  }
  DecimalRead decimal = readDecimal(text, 0, false);
  if (!decimal.hasMantissaDigit || decimal.end != text.size()) return std::nullopt;
  return decimalValue(decimal.canonical, decimal.negativeExponent);
}

double CDbl(std::string_view text) {
  auto value = parseNumericText(text);
  // Non-numeric text is error 13, while a number too large for a double has already raised error 6
  // inside parseNumericText.
  if (!value) throw RuntimeError(kErrTypeMismatch);
  return *value;
}

// The text versions round half to even too: CLng("2.5") is 2 and CLng("3.5") is 4.
int32_t CLng(std::string_view text) { return toInt32(CDbl(text)); }
int16_t CInt(std::string_view text) { return toInt16(CDbl(text)); }
uint8_t CByte(std::string_view text) { return toByte(CDbl(text)); }
int32_t CLng(double value) { return toInt32(value); }
int16_t CInt(double value) { return toInt16(value); }
uint8_t CByte(double value) { return toByte(value); }

std::string Str(double value) {
  std::string text = formatDouble(value, false);
  // A non-negative number gets a blank where the sign would go, and no leading zero: Str(0.5) is "
  // .5".
  return text.front() == '-' ? text : " " + text;
}

// CStr(0.5) is "0.5", with the leading zero and no blank.
std::string CStr(double value) { return formatDouble(value, true); }

bool isNumeric(std::string_view text) {
  // The overflow errors of readRadix and decimalValue become false, so "&H100000000" and "1e400"
  // are not numeric.
  try {
    return parseNumericText(text).has_value();
  } catch (const RuntimeError&) {
    return false;  // too large for any number
  }
}

}  // namespace hvx
