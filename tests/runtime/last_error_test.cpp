/*
 * Tests the native-style last-error record and its helpers. Each code constant has a fixed text,
 * the record keeps the code, description and function of the latest set until cleared, and strings
 * for automation callers are malloc'd copies.
 */
#include "runtime/last_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace hvx {
namespace {

TEST(LastErrorTest, CodesCarryTheirTexts) {
  EXPECT_STREQ(nativeErrorText(kHvxFatalError), "Fatal HVX error");
  EXPECT_STREQ(nativeErrorText(kHvxWrongParameter), "Wrong parameter");
  EXPECT_STREQ(nativeErrorText(kHvxAllocFailed), "Failed to alloc memory");
  EXPECT_STREQ(nativeErrorText(kHvxReadMemoryError), "Error read from memory");
  // Success and an unlisted code both give an empty text, not a null pointer; EXPECT_STREQ
  // compares against "" and would fail on null.
  EXPECT_STREQ(nativeErrorText(kHvxOk), "");
  EXPECT_STREQ(nativeErrorText(0x20000005), "");
}

TEST(LastErrorTest, RecordKeepsTheLastErrorUntilCleared) {
  LastErrorRecord record;
  EXPECT_EQ(record.code(), 0);
  record.set(kHvxWrongParameter, "HVX_CPUSetCore");
  EXPECT_EQ(record.code(), 0x20000002);
  EXPECT_EQ(record.description(), "Wrong parameter");
  EXPECT_EQ(record.function(), "HVX_CPUSetCore");
  // The three-argument form keeps the given description in place of the code's standard text.
  record.set(kHvxFatalError, "Core 3 is not available", "HVX_CPUTest16BitReg");
  EXPECT_EQ(record.description(), "Core 3 is not available");
  EXPECT_EQ(record.function(), "HVX_CPUTest16BitReg");
  record.clear();
  EXPECT_EQ(record.code(), 0);
  EXPECT_EQ(record.description(), "");
  EXPECT_EQ(record.function(), "");
}

TEST(LastErrorTest, AutomationStringsAreMallocedCopiesNeverNull) {
  // The third string holds a NUL in its middle; the copy must keep all three bytes and still add a
  // terminator after them.
  for (const std::string& text : {std::string(), std::string("Wrong parameter"), std::string("a\0b", 3)}) {
    char* copy = newAutomationString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, text.data(), text.size()), 0);
    EXPECT_EQ(copy[text.size()], '\0');
    std::free(copy);  // the sanitizer flags a copy that did not come from malloc
  }
}

}  // namespace
}  // namespace hvx
