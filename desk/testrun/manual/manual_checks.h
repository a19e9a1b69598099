#pragma once
// The checks of the manual test windows, without widgets: the memory window's three boxes, the
// drive window's three boxes, and the processor window's functions, lists and value limits.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testlib/model/variant.h"

namespace hvx::desk {

// ---- Memory window ----
inline constexpr const char* kValueIsNotNumber = "Value is not number";
inline constexpr const char* kInvalidParameter = "Invalid parameter";
inline constexpr const char* kPercentRange = "The memory percent must be a number between 1 and 100";
inline constexpr const char* kMaxErrorsRange = "The number of errors to report must be between 1 and 8";

// One box of the memory window: its text → the value (rounded half to even), or the message.
struct MemoryBoxCheck {
  std::optional<int32_t> value;
  std::string message;   // "" when the value was taken
};
enum class MemoryBox { kPercent, kByteTest, kMaxErrors };
MemoryBoxCheck CheckMemoryBox(MemoryBox box, const std::string& text);

// ---- Drive window ----
inline constexpr const char* kMustBeNumeric = "Must be a numeric value";
enum class DriveBox { kFileLength, kNoCompars, kTrack };
// The message for a box's text, "" when it is taken. File size 1 … 2 GiB − 1 bytes,
// comparisons 1 … 1000000, track 0 … 1000000.
std::string CheckDriveBox(DriveBox box, const std::string& text);
// The manual code of the drive window's function at a list position; 0 for none.
int32_t DriveFunctionCode(int position);
const std::vector<std::string>& DriveFunctions();

// ---- Processor window ----
struct CpuFunction {
  std::string name;          // "Test 16 Bits Registers" …
  int32_t code;              // the manual code queued
  std::vector<std::string> registers;    // empty: the list is emptied and disabled
  std::vector<std::string> operations;   // empty: emptied and disabled
};
const std::vector<CpuFunction>& CpuFunctions();
// Operations whose Value 2 is not read (the box is emptied and disabled).
bool IsOneValueOperation(const std::string& operation);

// What a start queues: AddCPUManualTest(code, value1, value2, registerMask, operationMask, cores).
struct CpuManualArguments {
  int32_t code = 0;
  hvxtest::Variant value1;
  hvxtest::Variant value2;
  int32_t registerMask = 0;
  int32_t operationMask = 0;
};

// Checks the values of a start; the message of the failed check, or the arguments. An
// unknown function text gives neither (nothing is queued; the window still runs).
struct CpuCheck {
  std::optional<CpuManualArguments> arguments;
  std::string message;
};
// Refusals the limits table has no words for: a division the processor would fault on, and a
// register selection the processor library does not serve (it would refuse the call, and the
// refusal would read as a failed processor).
inline constexpr const char* kDivisionByZero = "ERROR : Division by zero: Value 2 must not be 0";
inline constexpr const char* kSelectRegister = "ERROR : Select at least one register";
// String operands are limited to this many bytes.
inline constexpr size_t kMaxStringOperand = 255;
CpuCheck CheckCpuManualTest(const std::string& function, const std::string& operation, int operationIndex,
                            const std::vector<int>& selectedRegisters, const std::string& value1,
                            const std::string& value2);

}  // namespace hvx::desk
