/*
 * Checks the numeric run-time helpers on worked cases: half-to-even rounding, conversions that
 * round before their range check, checked arithmetic, the lenient Val against the strict
 * C-conversions, and Str/CStr printing. errorOf gives the run-time error number a call raises, and
 * a result is compared only where that number is 0.
 */
#include "runtime/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/runtime/error_of.h"

namespace hvx {
namespace {

using testing::errorOf;
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Only exact halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38, but 2.5000001 is past
// the half and gives 3. 4503599627370495.5 is 2^52 minus a half, so it rounds to the even
// 4503599627370496.
TEST(NumericTest, RoundsHalfToEven) {
  const std::pair<double, double> cases[] = {
      {12.5, 12},   {37.5, 38}, {-2.5, -2},  {-3.5, -4},        {0.5, 0},   {1.5, 2},
      {2.4999, 2},  {2.5000001, 3}, {-0.4, 0}, {-2.6, -3},     {7.0, 7},   {1e300, 1e300},
      {4503599627370495.5, 4503599627370496.0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(roundHalfEven(value), expected) << value;
}

// The range is checked on the rounded value, so the edges sit half a unit out: 2147483647.5 rounds
// to the even 2147483648 and raises 6, while -2147483648.5 rounds to the even -2147483648 and
// fits.
TEST(NumericTest, ConversionsRoundThenCheckTheirRange) {
  struct Case {
    double value;
    int32_t expected;  // when error is 0
    int error;
  };
  const Case to32[] = {{2147483647.4, kMax32, 0}, {2147483647.5, 0, 6}, {-2147483648.5, kMin32, 0},
                       {-2147483648.6, 0, 6},     {NAN, 0, 6},          {INFINITY, 0, 6},
                       {12.5, 12, 0},             {-37.5, -38, 0}};
  for (const auto& c : to32) {
    EXPECT_EQ(errorOf([&] { toInt32(c.value); }), c.error) << c.value;
    if (!c.error) {
      EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
    }
  }
  const Case to16[] = {{32767.5, 0, 6}, {32766.5, 32766, 0}, {-32768.5, -32768, 0}, {-32769, 0, 6}, {NAN, 0, 6}};
  for (const auto& c : to16) {
    EXPECT_EQ(errorOf([&] { toInt16(c.value); }), c.error) << c.value;
    if (!c.error) {
      EXPECT_EQ(toInt16(c.value), c.expected) << c.value;
    }
  }
  // -0.5 rounds to zero and is taken as a byte, while -0.6 rounds to -1 and is refused.
  const Case toB[] = {{255.5, 0, 6}, {254.5, 254, 0}, {-0.5, 0, 0}, {-0.6, 0, 6}, {256, 0, 6}};
  for (const auto& c : toB) {
    EXPECT_EQ(errorOf([&] { toByte(c.value); }), c.error) << c.value;
    if (!c.error) {
      EXPECT_EQ(toByte(c.value), c.expected) << c.value;
    }
  }
}

// 46341 squared is 2147488281, just over the int32 maximum, and kMin32 / -1 would be 2^31, so both
// raise 6; a zero divisor raises 11 instead.
TEST(NumericTest, CheckedArithmeticRaisesOverflowAndDivisionByZero) {
  EXPECT_EQ(errorOf([] { add32(kMax32, 1); }), 6);
  EXPECT_EQ(errorOf([] { sub32(kMin32, 1); }), 6);
  EXPECT_EQ(errorOf([] { mul32(46341, 46341); }), 6);
  EXPECT_EQ(errorOf([] { idiv32(7, 0); }), 11);
  EXPECT_EQ(errorOf([] { idiv32(kMin32, -1); }), 6);
  EXPECT_EQ(errorOf([] { add16(32767, 1); }), 6);
  EXPECT_EQ(errorOf([] { sub16(-32768, 1); }), 6);
  EXPECT_EQ(errorOf([] { mul16(256, 128); }), 6);

  // Results that land exactly on a limit pass: -65536 * 32768 is -2^31. idiv32(-7, 2) gives -3, so
  // division truncates toward zero.
  EXPECT_EQ(add32(kMax32 - 1, 1), kMax32);
  EXPECT_EQ(sub32(-5, 7), -12);
  EXPECT_EQ(mul32(-65536, 32768), kMin32);
  EXPECT_EQ(idiv32(-7, 2), -3);
  EXPECT_EQ(add16(-32767, -1), -32768);
  EXPECT_EQ(mul16(-256, 128), -32768);
}

// Val skips blanks anywhere inside the number ("  12 34" reads 1234) and stops at the first
// character that cannot continue it, giving 0 if nothing was read. Hex of up to four digits reads
// as 16-bit, so "&HFFFF" is -1 but "&H10000" is 65536.
TEST(NumericTest, ValReadsTheLeadingNumber) {
  const std::pair<const char*, double> cases[] = {
      {"12", 12},           {"  12 34", 1234},  {" 1 2 . 5", 12.5}, {"\t42\n", 42},
      {"-5", -5},           {"+5", 5},          {"- 5", -5},        {"--5", 0},
      {"12abc", 12},        {"abc", 0},         {"", 0},            {".5", 0.5},
      {"1.2.3", 1.2},       {"12,5", 12},       {"0x10", 0},        {"1e3", 1000},
      {"1D2", 100},         {"1e", 1},          {"1e+", 1},         {"2.5E-1", 0.25},
      {"1e-400", 0},        {"&HFF", 255},      {"&hff", 255},      {"&HFFFF", -1},
      {"&H10000", 65536},   {"&HFFFFFFFF", -1}, {"&H7FFFFFFF", 2147483647},
      {"&O17", 15},         {"&H", 0},          {"&HZZ", 0},        {"&H F F", 255},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Val(text), expected) << '"' << text << '"';
  EXPECT_EQ(errorOf([] { Val("&H1FFFFFFFF"); }), 6);
  EXPECT_EQ(errorOf([] { Val("1e400"); }), 6);
}

// Unlike Val, the C-conversions need the whole text to be a number, else 13; a number outside the
// target's range raises 6, so "-1" into a byte is 6, not 13.
TEST(NumericTest, TextConversionsRejectWhatIsNotANumber) {
  struct Case {
    const char* text;
    int32_t expected;
    int error;
  };
  const Case clng[] = {
      {"42", 42, 0},   {" 42 ", 42, 0},   {"12.5", 12, 0},      {"13.5", 14, 0},
      {"-2.5", -2, 0}, {"1e3", 1000, 0},  {"&H10", 16, 0},      {"2147483647", kMax32, 0},
      {"+7", 7, 0},    {"2147483648", 0, 6}, {"abc", 0, 13},    {"", 0, 13},
      {"  ", 0, 13},   {"12abc", 0, 13},  {"1 2", 0, 13},       {"-", 0, 13},
      {"1e", 0, 13},   {"&H", 0, 13},
  };
  for (const auto& c : clng) {
    EXPECT_EQ(errorOf([&] { CLng(c.text); }), c.error) << '"' << c.text << '"';
    if (!c.error) {
      EXPECT_EQ(CLng(c.text), c.expected) << c.text;
    }
  }
  const Case cint[] = {{"32767", 32767, 0}, {"32768", 0, 6}, {"-32768.5", -32768, 0}, {"x", 0, 13}};
  for (const auto& c : cint) {
    EXPECT_EQ(errorOf([&] { CInt(c.text); }), c.error) << c.text;
    if (!c.error) {
      EXPECT_EQ(CInt(c.text), c.expected) << c.text;
    }
  }
  const Case cbyte[] = {{"255", 255, 0}, {"256", 0, 6}, {"-1", 0, 6}, {"254.5", 254, 0}, {"x", 0, 13}};
  for (const auto& c : cbyte) {
    EXPECT_EQ(errorOf([&] { CByte(c.text); }), c.error) << c.text;
    if (!c.error) {
      EXPECT_EQ(CByte(c.text), c.expected) << c.text;
    }
  }
  EXPECT_EQ(CLng(2.5), 2);
  EXPECT_EQ(CInt(-1.5), -2);
  EXPECT_EQ(errorOf([] { CByte(300.0); }), 6);
  EXPECT_EQ(CDbl(" 1.25 "), 1.25);
  EXPECT_EQ(errorOf([] { CDbl("one"); }), 13);
}

TEST(NumericTest, IsNumericTellsWhetherTheWholeTextIsANumber) {
  for (const char* yes : {"12", " 12 ", "-1.5", "1e3", "&HFF", ".5", "5."})
    EXPECT_TRUE(isNumeric(yes)) << yes;
  for (const char* no : {"", " ", "abc", "1.2.3", "-", ".", "12abc", "1e400", "&H"})
    EXPECT_FALSE(isNumeric(no)) << no;
}

// Str puts a space before non-negative values and drops the zero before a decimal point; CStr does
// neither. Fifteen significant digits are kept, so 0.1 + 0.2 prints as .3, while 1e15, with 16
// digits, and 1e-5 print in E form with at least a two-digit exponent.
TEST(NumericTest, StrAndCStrPrintUpToFifteenDigits) {
  struct Case {
    double value;
    const char* str;
    const char* cstr;
  };
  const Case cases[] = {
      {12, " 12", "12"},
      {-3, "-3", "-3"},
      {1.5, " 1.5", "1.5"},
      {0, " 0", "0"},
      {-0.0, " 0", "0"},
      {0.5, " .5", "0.5"},
      {-0.5, "-.5", "-0.5"},
      {1.0 / 3, " .333333333333333", "0.333333333333333"},
      {2.0 / 3, " .666666666666667", "0.666666666666667"},
      {0.1 + 0.2, " .3", "0.3"},
      {100, " 100", "100"},
      {123456789012345, " 123456789012345", "123456789012345"},
      {1e15, " 1E+15", "1E+15"},
      {-1.5e20, "-1.5E+20", "-1.5E+20"},
      {0.0001, " .0001", "0.0001"},
      {1e-5, " 1E-05", "1E-05"},
      {1.25e-7, " 1.25E-07", "1.25E-07"},
      {1e100, " 1E+100", "1E+100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(c.value), c.str) << c.value;
    EXPECT_EQ(CStr(c.value), c.cstr) << c.value;
  }
  EXPECT_EQ(errorOf([] { Str(INFINITY); }), 6);
}

}  // namespace
}  // namespace hvx
