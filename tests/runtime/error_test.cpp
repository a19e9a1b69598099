/*
 * Tests the run-time error type. Each known number maps to a fixed standard text and an unknown
 * one to empty text, and an explicit description replaces the standard text. errorInfoOf and
 * currentErrorInfo turn any exception into a number and description.
 */
#include "runtime/error.h"

#include <gtest/gtest.h>

#include <new>

namespace hvx {
namespace {

TEST(RuntimeErrorTest, StandardTextsByNumber) {
  // 12345 has no standard text, so description and what() are both empty rather than a
  // placeholder.
  const std::pair<int, const char*> cases[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {53, "File not found"},
      {453, "Can't find DLL entry point"},
      {457, "This key is already associated with an element of this collection"},
      {12345, ""},
  };
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(standardErrorText(number), text) << number;
    RuntimeError error(number);
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.description(), text);
    EXPECT_STREQ(error.what(), text);
  }
}

TEST(RuntimeErrorTest, OwnDescriptionIsWhat) {
  RuntimeError error(53, "File not found: HalvexCPU");
  EXPECT_EQ(error.number(), 53);
  EXPECT_STREQ(error.what(), "File not found: HalvexCPU");
}

TEST(RuntimeErrorTest, ErrorInfoOfAnyException) {
  ErrorInfo runtime = errorInfoOf(RuntimeError(9));
  EXPECT_EQ(runtime.number, 9);
  EXPECT_EQ(runtime.description, "Subscript out of range");

  // std::bad_alloc becomes 7 with its standard text. Any other std::exception becomes 5 but keeps
  // its own what() text.
  ErrorInfo memory = errorInfoOf(std::bad_alloc());
  EXPECT_EQ(memory.number, 7);
  EXPECT_EQ(memory.description, "Out of memory");

  ErrorInfo other = errorInfoOf(std::logic_error("bad state"));
  EXPECT_EQ(other.number, 5);
  EXPECT_EQ(other.description, "bad state");
}

TEST(RuntimeErrorTest, CurrentErrorInfoInsideCatchAll) {
  // currentErrorInfo reads the exception in flight, so it must be called inside the catch block.
  auto caught = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return currentErrorInfo();
    }
    return ErrorInfo{};
  };
  EXPECT_EQ(caught([] { throw RuntimeError(457); }).number, 457);
  EXPECT_EQ(caught([] { throw std::bad_alloc(); }).number, 7);
  // A thrown value that is no exception type carries no message, so it gets 5 with the standard
  // text of 5.
  ErrorInfo foreign = caught([] { throw 42; });
  EXPECT_EQ(foreign.number, 5);
  EXPECT_EQ(foreign.description, "Invalid procedure call or argument");
}

}  // namespace
}  // namespace hvx
