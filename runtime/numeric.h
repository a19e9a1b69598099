#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numeric semantics every deliverable shares: checked 16- and 32-bit integers that raise
// run-time error 6, rounding of fractions half to even, and the text conversions, all in
// the C locale.
namespace hvx {

double roundHalfEven(double value);          // 12.5 -> 12, 37.5 -> 38, -2.5 -> -2

int16_t toInt16(double value);               // rounds half to even; error 6 outside range
int32_t toInt32(double value);               // rounds half to even; error 6 outside range
uint8_t toByte(double value);                // 0..255 else error 6

// Checked arithmetic: error 6 on overflow, error 11 on division by zero.
int32_t add32(int32_t a, int32_t b);
int32_t sub32(int32_t a, int32_t b);
int32_t mul32(int32_t a, int32_t b);
int32_t idiv32(int32_t a, int32_t b);        // integer division (truncates), error 11 / 6
int16_t add16(int16_t a, int16_t b);
int16_t sub16(int16_t a, int16_t b);
int16_t mul16(int16_t a, int16_t b);

// Text conversions.
double Val(std::string_view text);           // leading number, 0 if none; &H / &O prefixes
int32_t CLng(std::string_view text);         // error 13 if not numeric, 6 if out of range
int16_t CInt(std::string_view text);
uint8_t CByte(std::string_view text);
int32_t CLng(double value);
int16_t CInt(double value);
uint8_t CByte(double value);
std::string Str(double value);               // " 12", "-3", " 1.5": leading blank for >= 0
std::string CStr(double value);              // "12", "-3", "1.5": no leading blank
bool isNumeric(std::string_view text);

// A whole text read as a number the way CLng and CDbl read it (surrounding blanks allowed,
// sign, digits, point, exponent E/D, &H / &O); nullopt when it is not numeric.
// Error 6 when the number is too large for a double.
std::optional<double> parseNumericText(std::string_view text);
double CDbl(std::string_view text);          // error 13 if not numeric

}  // namespace hvx
