/*
 * Tests a collection whose items are numbered from 1 in order of adding and may carry a text key
 * matched without regard to letter case. Failures surface as run-time error numbers, which errorOf
 * catches.
 */
#include "runtime/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/error_of.h"

namespace hvx {
namespace {

using testing::errorOf;

TEST(CollectionTest, KeysCompareWithoutLetterCase) {
  EXPECT_TRUE(keysEqual("MEMPERCENT", "mempercent"));
  EXPECT_TRUE(keysEqual("", ""));
  EXPECT_FALSE(keysEqual("TIMEOUT", "TIMEOUTS"));
  EXPECT_FALSE(keysEqual("FREQ1", "FREQ2"));
}

class KeyedCollectionTest : public ::testing::Test {
 protected:
  // Three items, the middle one without a key, so positional access can be checked across keyed
  // and unkeyed items.
  void SetUp() override {
    items.add("flood", "MEMPERCENT");
    items.add("no key");
    items.add("walk", "Timeout");
  }
  Collection<std::string> items;
};

TEST_F(KeyedCollectionTest, ItemsAreAddressedFromOneAndByAnyCaseOfTheirKey) {
  EXPECT_EQ(items.count(), 3);
  EXPECT_EQ(items.item(1), "flood");
  EXPECT_EQ(items.item(2), "no key");
  EXPECT_EQ(items.item(3), "walk");
  EXPECT_EQ(items.item("mempercent"), "flood");
  EXPECT_EQ(items.item("TIMEOUT"), "walk");
  EXPECT_TRUE(items.contains("timeout"));
  EXPECT_FALSE(items.contains("DRIVENO"));
  std::vector<std::string> inOrder(items.begin(), items.end());
  EXPECT_EQ(inOrder, (std::vector<std::string>{"flood", "no key", "walk"}));
}

TEST_F(KeyedCollectionTest, ErrorsForDuplicateKeysBadPositionsAndUnknownKeys) {
  // A key differing only in case still counts as a duplicate, giving 457, the number error_test
  // pairs with an already associated key.
  EXPECT_EQ(errorOf([&] { items.add("again", "TIMEOUT"); }), 457);
  EXPECT_EQ(items.count(), 3);  // the refused item is not added
  // Positions 0, -1 and 4 all lie outside 1 to 3 and give 9; an unknown key gives 5 instead.
  for (int bad : {0, -1, 4}) {
    EXPECT_EQ(errorOf([&] { items.item(bad); }), 9) << bad;
    EXPECT_EQ(errorOf([&] { items.remove(bad); }), 9) << bad;
  }
  EXPECT_EQ(errorOf([&] { items.item("DRIVENO"); }), 5);
  EXPECT_EQ(errorOf([&] { items.remove("DRIVENO"); }), 5);
  EXPECT_EQ(items.count(), 3);
}

TEST_F(KeyedCollectionTest, RemovingShiftsLaterItemsDown) {
  items.remove("MEMPERCENT");
  EXPECT_EQ(items.item(1), "no key");
  // Once "flood" is gone, "no key" is position 1 and "walk" is position 2, so this removes "walk".
  items.remove(2);
  EXPECT_EQ(items.count(), 1);
  items.add("again", "memPercent");  // the key is free once its item is gone
  EXPECT_EQ(items.item(2), "again");
  items.clear();
  EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace hvx
