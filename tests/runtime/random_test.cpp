/*
 * Checks that randomize makes rnd's sequence repeatable, that rnd stays within [0, 1), and that
 * randomInRange reaches both ends of its span.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/runtime/error_of.h"

namespace hvx {
namespace {

using testing::errorOf;

// Reseeding restarts the sequence, and another seed gives another first value.
TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  randomize(2024);
  std::vector<float> first;
  for (int i = 0; i < 8; ++i) first.push_back(rnd());
  randomize(2024);
  std::vector<float> second;
  for (int i = 0; i < 8; ++i) second.push_back(rnd());
  EXPECT_EQ(first, second);
  randomize(2025);
  EXPECT_NE(rnd(), first[0]);
}

TEST(RandomTest, ValuesStayInsideTheUnitInterval) {
  randomize(1);
  for (int i = 0; i < 100000; ++i) {
    float r = rnd();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

// 20000 draws over 255 values should hit each one; spans of 2^31 or more values, too many for
// int32, raise 6.
TEST(RandomTest, RangeCoversEveryIntegerAndNothingElse) {
  randomize(7);
  std::set<int32_t> seen;
  for (int i = 0; i < 20000; ++i) {
    int32_t v = randomInRange(-127, 127);
    ASSERT_GE(v, -127);
    ASSERT_LE(v, 127);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(randomInRange(5, 5), 5);
  EXPECT_EQ(errorOf([] { randomInRange(0, 2147483647); }), 6);
  EXPECT_EQ(errorOf([] { randomInRange(-2147483647 - 1, 0); }), 6);
}

}  // namespace
}  // namespace hvx
