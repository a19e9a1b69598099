/*
 * Checks Variant's conversions, text, Boolean and numeric tests, kind-aware equality and
 * variantMod, each failure by the run-time error number errorOf reports.
 */
#include "runtime/variant.h"

#include <gtest/gtest.h>

#include "tests/runtime/error_of.h"

namespace hvx {
namespace {

using testing::errorOf;

// True converts to -1; text is read as a number and then rounded half-to-even, so "12.5" gives 12.
// 3e9 and "2147483648" exceed int32 and raise 6, while text that is no number raises 13.
TEST(VariantTest, ConvertsToLongByTheLanguageRules) {
  struct Case {
    Variant value;
    int32_t expected;
    int error;
  };
  const Case cases[] = {
      {Variant(), 0, 0},           {Variant(true), -1, 0},        {Variant(false), 0, 0},
      {Variant(12.5), 12, 0},      {Variant(37.5), 38, 0},        {Variant("12.5"), 12, 0},
      {Variant(" 64 "), 64, 0},    {Variant(int16_t{-7}), -7, 0}, {Variant(uint8_t{200}), 200, 0},
      {Variant("abc"), 0, 13},     {Variant(""), 0, 13},          {Variant(3e9), 0, 6},
      {Variant("2147483648"), 0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { c.value.toLong(); }), c.error) << c.value.toString();
    if (!c.error) {
      EXPECT_EQ(c.value.toLong(), c.expected) << c.value.toString();
    }
  }
  EXPECT_EQ(errorOf([] { Variant(40000).toInteger(); }), 6);
  EXPECT_EQ(errorOf([] { Variant(-1).toByte(); }), 6);
}

TEST(VariantTest, TextsBooleansAndNumericChecks) {
  EXPECT_EQ(Variant().toString(), "");
  EXPECT_EQ(Variant(true).toString(), "True");
  EXPECT_EQ(Variant(1.5).toString(), "1.5");
  EXPECT_EQ(Variant(-3).toString(), "-3");
  EXPECT_EQ(Variant("COM1").toString(), "COM1");

  // Text converts to a Boolean by its name in any case or by its number, so "2" is true; other
  // text raises 13.
  EXPECT_TRUE(Variant("true").toBool());
  EXPECT_FALSE(Variant("FALSE").toBool());
  EXPECT_TRUE(Variant("2").toBool());
  EXPECT_FALSE(Variant().toBool());
  EXPECT_EQ(errorOf([] { Variant("maybe").toBool(); }), 13);

  // The empty Variant and a Boolean both count as numeric.
  EXPECT_TRUE(Variant().isNumeric());
  EXPECT_TRUE(Variant(false).isNumeric());
  EXPECT_TRUE(Variant("1e3").isNumeric());
  EXPECT_FALSE(Variant("COM1").isNumeric());

  EXPECT_EQ(Variant(5), Variant(5));
  EXPECT_NE(Variant(5), Variant(5.0));  // different kinds
}

// Both sides are rounded half-to-even first: 10.5 Mod 4 is 10 Mod 4 = 2, 11.5 Mod 4 is 12 Mod 4 =
// 0, and 5 Mod 2.5 is 5 Mod 2 = 1. An empty divisor counts as 0 and raises 11.
TEST(VariantTest, ModRoundsBothSidesAndKeepsTheDividendsSign) {
  struct Case {
    Variant a, b;
    int32_t expected;
    int error;
  };
  const Case cases[] = {
      {20, 20, 0, 0},      {40, 20, 0, 0},     {35, 20, 15, 0},      {-1, 20, -1, 0},
      {-20, 20, 0, 0},     {10.5, 4, 2, 0},    {11.5, 4, 0, 0},      {5, 2.5, 1, 0},
      {7, -1, 0, 0},       {10, Variant(), 0, 11}, {10, 0, 0, 11},   {10, "abc", 0, 13},
      {"35", "20", 15, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { variantMod(c.a, c.b); }), c.error) << c.a.toString() << " Mod " << c.b.toString();
    if (!c.error) {
      EXPECT_EQ(variantMod(c.a, c.b), c.expected) << c.a.toString() << " Mod " << c.b.toString();
    }
  }
}

}  // namespace
}  // namespace hvx
