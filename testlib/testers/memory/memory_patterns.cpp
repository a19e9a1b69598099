// The memory pattern tests and the manual test: each writes its byte values one after the
// other over every block (TestAllocatedMemWithValue) and reports start, progress, end and
// result. A value that finds bad memory ends the test as an error.
#include <span>

#include "platform/message_pump.h"
#include "runtime/numeric.h"
#include "testlib/testers/memory/cmemory.h"

namespace hvxtest {

struct CMemory::PatternTest {
  const char* name;               // the test's own events
  std::span<const uint8_t> values;
  const char* runName;            // the per-block events of its value runs
  const char* errorLabel;         // recorded on the error path
  const char* closingName;        // the closing status event
  bool keepsVerdict;              // writes the result field and pumps after each value
};

namespace {

constexpr uint8_t kMainDataPatterns[] = {0x00, 0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                                         0x40, 0x80, 0x11, 0x22, 0x44, 0x88, 0xF0, 0x0F};
// One bit set, moving from bit 0 to bit 7.
constexpr uint8_t kWalkingOnes[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
// One bit clear, moving from bit 0 to bit 7.
constexpr uint8_t kWalkingZeros[] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
// One more low bit cleared at each step.
constexpr uint8_t kMovingInversion[] = {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00};
constexpr uint8_t kFlood0[] = {0x00};
constexpr uint8_t kFlood1[] = {0xFF};
constexpr uint8_t kCheckerboard[] = {0xAA};
constexpr uint8_t kInverseCheckerboard[] = {0x55};

constexpr char kMemoryErrorComment[] = "Memory error - memory allocation failed ";

}  // namespace

bool CMemory::RunPatternTest(const PatternTest& test) {
  try {
    if (CreateLog()) OpenTestLog();
    RaiseTestStatusInformation(test.name, "", "", 0);
    if (test.keepsVerdict) StoreTestResult(TESTRES_RUNNING);
    const size_t n = test.values.size();
    for (size_t i = 1; i <= n; ++i) {
      if (!TestAllocatedMemWithValue(test.values[i - 1], test.runName, kAddressesPerBlock)) {
        // Bad memory (or a run-time error in the value run, already reported there): the
        // remaining values are not written and the test ends as an error.
        RaiseLogComment(kMemoryErrorComment);
        if (test.keepsVerdict) StoreTestResult(TESTRES_ERROR);
        RaiseTestCompletion(test.name, TESTRES_ERROR);
        return false;
      }
      // The share of the values done, in per cent.
      RaiseTestStatusInformation(test.name, "", "", hvx::toInt32(static_cast<double>(i) * 100.0 / n));
      if (test.keepsVerdict) hvx::platform::messagePump().processEvents();
    }
    RaiseTestStatusInformation(test.closingName, "", "", 100);
    if (test.keepsVerdict) {
      hvx::platform::messagePump().processEvents();
      StoreTestResult(TESTRES_OK);
    }
    RaiseTestCompletion(test.name, AbortFlag() ? TESTRES_ABORTED : TESTRES_OK);
    return true;
  } catch (...) {
    const bool result = TakeErrorPath(test.name, test.errorLabel, hvx::currentErrorInfo());
    if (test.keepsVerdict) StoreTestResult(TESTRES_ERROR);
    return result;
  }
}

bool CMemory::MainDataPatternsTest() {
  static constexpr PatternTest test{"Memory test - Main data patterns", kMainDataPatterns,
                                    "Memory test - Main data patterns", "Memory test - MainDataPatterns",
                                    "Memory test - Main data patterns", true};
  return RunPatternTest(test);
}

bool CMemory::WalkingOnesTest() {
  static constexpr PatternTest test{"Memory test - Walking ones", kWalkingOnes, "Memory test - Walking ones",
                                    "Memory test - WalkingOnesTest", "", false};
  return RunPatternTest(test);
}

bool CMemory::WalkingZerosTest() {
  static constexpr PatternTest test{"Memory test - Walking zeros", kWalkingZeros, "Memory test - Walking zeros",
                                    "Memory test - WalkingZerosTest", "Memory test - Walking zeros", false};
  return RunPatternTest(test);
}

bool CMemory::MovingInversionTest() {
  static constexpr PatternTest test{"Memory test - Moving inversion", kMovingInversion,
                                    "Memory test - Moving inversion", "Memory test - MovingInversion",
                                    "Memory test - Moving inversion", false};
  return RunPatternTest(test);
}

bool CMemory::Flood0Test() {
  static constexpr PatternTest test{"Memory test - Flood 0", kFlood0, "Memory test - Flood", "Memory test - Flood0",
                                    "Memory test - Flood 0", false};
  return RunPatternTest(test);
}

bool CMemory::Flood1Test() {
  static constexpr PatternTest test{"Memory test - Flood 1", kFlood1, "Memory test - Flood 1", "Memory test - Flood1",
                                    "Memory test - Flood 1", false};
  return RunPatternTest(test);
}

bool CMemory::CheckboardTest() {
  static constexpr PatternTest test{"Memory test - Checkerboard", kCheckerboard, "Memory test - Checkerboard",
                                    "Memory test - Checkboard", "Memory test - Checkerboard", false};
  return RunPatternTest(test);
}

bool CMemory::InverseCheckboardTest() {
  static constexpr PatternTest test{"Memory test - Inverted Checkerboard", kInverseCheckerboard,
                                    "Memory test - Inverted Checkerboard", "Memory test - Inverted Checkerboard",
                                    "Memory test - Inverted Checkerboard", false};
  return RunPatternTest(test);
}

// The one value the user chose, with the user's cap on reported addresses per block.
bool CMemory::TestManual(uint8_t bByteTest, int32_t lErrMAx) {
  try {
    RaiseTestStatusInformation("Testing value:", "", "", 0);
    if (!TestAllocatedMemWithValue(bByteTest, "", lErrMAx)) {
      RaiseLogComment(kMemoryErrorComment);
      RaiseTestCompletion("Testing value", TESTRES_ERROR);
      return false;
    }
    RaiseTestStatusInformation("", "", "", 100);
    RaiseTestCompletion("Testing value", AbortFlag() ? TESTRES_ABORTED : TESTRES_OK);
    return true;
  } catch (...) {
    RecordError("TestingValue", hvx::currentErrorInfo());
    RaiseTestCompletion("Testing Value", TESTRES_ERROR);
    RaiseTestStatusInformation("", "", GetEntireErrorDescription(), -1);
    return false;
  }
}

}  // namespace hvxtest
