/*
 * Turns the text of the manual test windows' boxes into checked values or the exact message to
 * show. Each check parses the text with numberOf, rounds it with roundHalfEven and compares the
 * result with the box's limits. The processor check also builds the register and operation bit
 * masks from list positions, and it picks its value rules by the function's code from
 * CpuFunctions, so those codes and the branches of CheckCpuManualTest must change together. Values
 * are tested before the register selection, so a bad value's message shows first.
 */
#include "desk/testrun/manual/manual_checks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "runtime/numeric.h"

namespace hvx::desk {
namespace {

// The text as a number (optional sign, digits, point, exponent); nullopt when it is none or
// does not fit a double.
std::optional<double> numberOf(const std::string& text) {
  // Any exception from the parser, whatever its type, becomes nullopt, so callers see a single
  // "not a number" case.
  try {
    return parseNumericText(text);
  } catch (...) {
    return std::nullopt;
  }
}

// The rounded whole number when it lies within [low, high].
std::optional<int32_t> wholeIn(const std::string& text, double low, double high) {
  const std::optional<double> value = numberOf(text);
  if (!value) return std::nullopt;
  const double rounded = roundHalfEven(*value);
  // Written as a negated conjunction so that a NaN, which fails every comparison, is refused too;
  // with [-32768, 32767], 40000 is refused and 12.5 becomes 12.
  if (!(rounded >= low && rounded <= high)) return std::nullopt;
  return static_cast<int32_t>(rounded);
}

// The limits are doubles so that the rounded value is compared before any cast to an integer type;
// the cast in wholeIn is only reached within them.
constexpr double kInt16Min = -32768, kInt16Max = 32767;
constexpr double kInt32Min = -2147483648.0, kInt32Max = 2147483647.0;

// Both builders append one of the range texts below; k16 gives "ERROR : Value 1 must be a integer
// number between -32768 and 32767".
std::string oneValueMessage(const char* range) {
  return std::string("ERROR : Value 1 must be a integer number between ") + range;
}
std::string twoValueMessage(const char* range) {
  return std::string("ERROR : Value 1 and Value 2 must be two integer numbers between ") + range;
}
constexpr const char* k16 = "-32768 and 32767";
constexpr const char* k32 = "-2147483648 and 2147483647";
constexpr const char* k8 = "-128 and 127";
constexpr const char* kOneReal =
    "ERROR : Value 1 must be real number between 1.79769313486231570E+308 and -4.94065645841246544E-324 or between "
    "4.94065645841246544E-324 and 1.79769313486231570E+308 ";
constexpr const char* kTwoReals =
    "ERROR : Value 1 and Value 2 must be two real numbers between 1.79769313486231570E+308 and "
    "-4.94065645841246544E-324 or between 4.94065645841246544E-324 and 1.79769313486231570E+308 ";
constexpr const char* kOneString = "ERROR : Value 1 must be a string with length greater than 0";
constexpr const char* kTwoStrings = "ERROR : Value 1 and Value 2 must be two strings with length greater than 0";
constexpr const char* kStringTooLong = "ERROR : Value 1 and Value 2 must be strings of at most 255 bytes";

// Only these two take the division check in the whole-number branch; FIDIV is checked in the
// floating-point branch.
bool isDivision(const std::string& operation) { return operation == "DIV" || operation == "IDIV"; }

// Why the processor would refuse a division with a fault, "" when it would not: a divisor of 0,
// or a signed division of the smallest number by -1, whose quotient does not fit. The values
// are in range, so the range message would mislead; each cause has its own.
std::string divisionFault(const std::string& operation, int32_t dividend, int32_t divisor, double smallest,
                          const char* width) {
  if (divisor == 0) return kDivisionByZero;
  // Only the signed forms reach this test: IDIV on 16 bits with -32768 and -1 gives "ERROR :
  // -32768 divided by -1 does not fit in 16 bits", while DIV with the same values passes.
  if (operation != "DIV" && divisor == -1 && dividend == static_cast<int32_t>(smallest))
    return "ERROR : " + std::to_string(dividend) + " divided by -1 does not fit in " + width + " bits";
  return {};
}

// The register codes (the sum of the two register bits) that the processor library serves for
// an operation on two registers; empty when it serves every pair.
std::vector<int> servedPairs(const std::string& operation) {
  if (operation == "MUL" || operation == "IMUL") return {3, 5, 9};   // AX and another
  if (operation == "DIV" || operation == "IDIV") return {3, 5};      // AX and BX or CX
  if (operation == "SHR" || operation == "SHL") return {5, 6, 12};   // CX holds the count
  return {};
}

// Registers the library does not serve make it refuse the call, and the tester would report
// that refusal as a failed processor: the selection is checked before anything is queued.
// Register tests and one-register operations need at least one register; the others exactly
// two, of a pair the operation serves. "" when the selection is served.
std::string registerSelectionMessage(const CpuFunction& function, const std::string& operation, bool oneValue,
                                     int32_t mask) {
  // Functions without a register list, floating point and strings, need no selection.
  if (function.registers.empty()) return {};
  // Register tests and one-value operations accept any non-zero mask, one register or more.
  if (function.operations.empty() || oneValue) return mask == 0 ? kSelectRegister : std::string();
  const std::vector<int> served = servedPairs(operation);
  // A pair is exactly two set bits; AX and CX, at positions 0 and 2, give mask 5.
  const bool isPair = std::popcount(static_cast<uint32_t>(mask)) == 2;
  // With no served list any two registers pass; otherwise the mask must equal a listed code, so
  // MUL with BX and CX (mask 6) is refused.
  if (isPair && (served.empty() || std::find(served.begin(), served.end(), mask) != served.end())) return {};
  std::string message = "ERROR : Select two registers for " + operation;
  if (served.empty()) return message;
  message += ":";
  // Each served code is spelled out from its set bits; for MUL on 16 bits this yields "MUL: AX and
  // BX, AX and CX or AX and DX".
  for (size_t i = 0; i < served.size(); ++i) {
    std::string pair;
    for (size_t bit = 0; bit < function.registers.size(); ++bit)
      if (served[i] & (1 << bit)) pair += (pair.empty() ? " " : " and ") + function.registers[bit];
    message += (i == 0 ? "" : i + 1 == served.size() ? " or" : ",") + pair;
  }
  return message;
}

}  // namespace

// ---- Memory window ----

MemoryBoxCheck CheckMemoryBox(MemoryBox box, const std::string& text) {
  // A text that is not a number gives kValueIsNotNumber before any limit of the box is tested.
  const std::optional<double> value = numberOf(text);
  if (!value) return {std::nullopt, kValueIsNotNumber};
  const double rounded = roundHalfEven(*value);
  switch (box) {
    case MemoryBox::kByteTest:
      // The byte value has only one limit, and a value outside it gives the generic
      // kInvalidParameter rather than a range message.
      if (rounded < 0 || rounded > 255) return {std::nullopt, kInvalidParameter};
      break;
    case MemoryBox::kPercent:
      // The 32-bit range is tested first, so "1e12" reads "Invalid parameter" while "0" or "150"
      // get kPercentRange; the error box keeps the same two-step order.
      if (rounded < kInt32Min || rounded > kInt32Max) return {std::nullopt, kInvalidParameter};
      if (rounded < 1 || rounded > 100) return {std::nullopt, kPercentRange};
      break;
    case MemoryBox::kMaxErrors:
      if (rounded < kInt32Min || rounded > kInt32Max) return {std::nullopt, kInvalidParameter};
      if (rounded < 1 || rounded > 8) return {std::nullopt, kMaxErrorsRange};
      break;
  }
  return {static_cast<int32_t>(rounded), {}};
}

// ---- Drive window ----

const std::vector<std::string>& DriveFunctions() {
  static const std::vector<std::string> names = {"Test Sequential Read Write", "Test Random Read Write",
                                                 "Test Seek Track"};
  return names;
}

// Positions 0 to 2 of DriveFunctions map to their codes; any other position, such as -1 for no
// selection, gives 0.
int32_t DriveFunctionCode(int position) {
  switch (position) {
    case 0: return 0x400;
    case 1: return 0x800;
    case 2: return 0x1000;
    default: return 0;
  }
}

// The first failed rule's message is returned, with kMustBeNumeric before any range; "0" is
// refused as a file size but taken as a track.
std::string CheckDriveBox(DriveBox box, const std::string& text) {
  const std::optional<double> value = numberOf(text);
  if (!value) return kMustBeNumeric;
  const double rounded = roundHalfEven(*value);
  switch (box) {
    case DriveBox::kFileLength:
      if (rounded < 1 || rounded > kInt32Max) return "The file size must be a number between 1 and 2147483647";
      break;
    case DriveBox::kNoCompars:
      if (rounded < 1 || rounded > 1000000) return "The number of comparations must be a number between 1 and 1000000";
      break;
    case DriveBox::kTrack:
      if (rounded < 0 || rounded > 1000000) return "The track must be a number between 0 and 1000000";
      break;
  }
  return {};
}

// ---- Processor window ----

const std::vector<CpuFunction>& CpuFunctions() {
  // Every list is a function-local static, so the returned reference stays valid for the whole
  // program.
  static const std::vector<std::string> r16 = {"AX", "BX", "CX", "DX"};
  static const std::vector<std::string> r32 = {"EAX", "EBX", "ECX", "EDX"};
  static const std::vector<std::string> mm = {"MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7"};
  static const std::vector<std::string> math = {"ADD", "SUB", "MUL", "IMUL", "DIV", "IDIV", "INC", "DEC", "SHR", "SHL"};
  static const std::vector<std::string> logic = {"AND", "OR", "XOR", "NOT"};
  // CheckCpuManualTest branches on several of these codes and on an empty operation list, so a
  // change here must be matched there.
  static const std::vector<CpuFunction> functions = {
      {"Test 16 Bits Registers", 0x400, r16, {}},
      {"Test 32 Bits Registers", 0x800, r32, {}},
      {"Test 16 Bits Math Operations", 0x1000, r16, math},
      {"Test 32 Bits Math Operations", 0x2000, r32, math},
      {"Test 16 Bits Logical Operations", 0x8000, r16, logic},
      {"Test 32 Bits Logical Operations", 0x10000, r32, logic},
      {"Test FPU Operations", 0x20000, {}, {"FADD", "FSUB", "FISUB", "FMUL", "FIMUL", "FDIV", "FIDIV", "FABS", "FCHS", "FSQRT"}},
      {"Test MMX Registers", 0x40000, mm, {}},
      {"Test MMX Operations", 0x80000, mm,
       {"PADDB", "PADDW", "PADDD", "PSUBB", "PSUBW", "PSUBD", "PMADDWD", "PMULHW", "PMULLW", "PSLLW", "PSRLW"}},
      {"Test String Operations", 0x4000, {}, {"LODSB_STOSB", "LODSW_STOSW", "MOVSB", "CMPSB", "SCASB"}},
  };
  return functions;
}

// The comparison is exact and case-sensitive; any other text, an empty one included, counts as a
// two-value operation.
bool IsOneValueOperation(const std::string& operation) {
  for (const char* one : {"INC", "DEC", "NOT", "FABS", "FCHS", "FSQRT", "LODSB_STOSB", "LODSW_STOSW", "MOVSB"})
    if (operation == one) return true;
  return false;
}

CpuCheck CheckCpuManualTest(const std::string& function, const std::string& operation, int operationIndex,
                            const std::vector<int>& selectedRegisters, const std::string& value1,
                            const std::string& value2) {
  // The function is found by its exact name; when none matches, both fields of the result stay
  // empty.
  const CpuFunction* found = nullptr;
  for (const CpuFunction& candidate : CpuFunctions())
    if (candidate.name == function) found = &candidate;
  if (found == nullptr) return {};

  CpuManualArguments args;
  args.code = found->code;
  // Each selected list position sets its bit, so positions 0 and 3 give mask 9; positions outside
  // 0 to 10 are dropped.
  for (int position : selectedRegisters)
    if (position >= 0 && position < 11) args.registerMask |= 1 << position;
  // A single operation bit is set, so index 4 gives 0x10; functions without operations keep 0.
  if (operationIndex >= 0 && operationIndex < 11 && !found->operations.empty()) args.operationMask = 1 << operationIndex;
  const bool oneValue = IsOneValueOperation(operation);
  auto fail = [](std::string message) { return CpuCheck{std::nullopt, std::move(message)}; };

  // Registers: one whole number, Value 2 is a 16-bit 0.
  if (found->operations.empty()) {
    // Only the 16-bit register test uses the 16-bit range; the 32-bit and MMX register tests both
    // take the 32-bit range.
    const bool narrow = found->code == 0x400;
    const auto v1 = narrow ? wholeIn(value1, kInt16Min, kInt16Max) : wholeIn(value1, kInt32Min, kInt32Max);
    if (!v1) return fail(oneValueMessage(narrow ? k16 : k32));
    if (auto message = registerSelectionMessage(*found, operation, true, args.registerMask); !message.empty())
      return fail(message);
    args.value1 = *v1;
    args.value2 = static_cast<int16_t>(0);
    args.operationMask = 0;
    return {args, {}};
  }
  // Floating point: real numbers, or whole numbers for the three integer operations.
  if (found->code == 0x20000) {
    // Floating-point tests select no registers, so any mask built above is cleared.
    args.registerMask = 0;
    if (operation == "FISUB" || operation == "FIMUL" || operation == "FIDIV") {
      const auto v1 = numberOf(value1), v2 = numberOf(value2);
      auto whole32 = [](const std::optional<double>& v) {
        // The value must already be whole: 2.5 fails because it rounds to 2, and 3.0 passes.
        return v && *v == roundHalfEven(*v) && *v >= kInt32Min && *v <= kInt32Max;
      };
      if (!whole32(v1) || !whole32(v2)) return fail(twoValueMessage(k32));
      if (operation == "FIDIV")
        if (auto fault = divisionFault(operation, static_cast<int32_t>(*v1), static_cast<int32_t>(*v2), kInt32Min, "32");
            !fault.empty())
          return fail(fault);
      args.value1 = *v1;
      args.value2 = *v2;
      return {args, {}};
    }
    const auto v1 = numberOf(value1);
    // One-value operations ignore Value 2 and queue 0.0; any text the parser accepts is taken as
    // Value 1.
    if (oneValue) {
      if (!v1) return fail(kOneReal);
      args.value1 = *v1;
      args.value2 = 0.0;
      return {args, {}};
    }
    const auto v2 = numberOf(value2);
    // Beyond parsing, no range is tested for two real values.
    if (!v1 || !v2) return fail(kTwoReals);
    args.value1 = *v1;
    args.value2 = *v2;
    return {args, {}};
  }
  // Strings: the texts themselves, at most 255 bytes each.
  if (found->code == 0x4000) {
    args.registerMask = 0;
    // Only CMPSB and SCASB read a second string.
    const bool two = operation == "CMPSB" || operation == "SCASB";
    if (value1.empty() || (two && value2.empty())) return fail(two ? kTwoStrings : kOneString);
    // The length test also covers Value 2 for one-string operations; size() counts bytes, so a
    // 256-byte text fails.
    if (value1.size() > kMaxStringOperand || value2.size() > kMaxStringOperand) return fail(kStringTooLong);
    args.value1 = value1;
    args.value2 = value2;
    return {args, {}};
  }
  // Math, logical and MMX operations: whole numbers in the operation's width.
  const char* range = k32;
  const char* width = "32";
  double low = kInt32Min, high = kInt32Max;
  const bool narrow16 = found->code == 0x1000 || found->code == 0x8000 || operation == "PADDW" || operation == "PSUBW";
  if (narrow16) range = k16, width = "16", low = kInt16Min, high = kInt16Max;
  if (operation == "PADDB" || operation == "PSUBB") range = k8, low = -128, high = 127;
  // This is computed before the values but reported after them, so a bad number is named before a
  // bad selection.
  const std::string registers = registerSelectionMessage(*found, operation, oneValue, args.registerMask);
  const auto v1 = wholeIn(value1, low, high);
  if (oneValue) {
    if (!v1) return fail(oneValueMessage(range));
    if (!registers.empty()) return fail(registers);
    args.value1 = *v1;
    args.value2 = static_cast<int32_t>(0);
    return {args, {}};
  }
  const auto v2 = wholeIn(value2, low, high);
  if (!v1 || !v2) return fail(twoValueMessage(range));
  // Division faults are tested once both values are in range; IDIV with 5 and 0 gives
  // kDivisionByZero.
  if (isDivision(operation))
    if (auto fault = divisionFault(operation, *v1, *v2, low, width); !fault.empty()) return fail(fault);
  if (!registers.empty()) return fail(registers);
  args.value1 = *v1;
  args.value2 = *v2;
  return {args, {}};
}

}  // namespace hvx::desk
