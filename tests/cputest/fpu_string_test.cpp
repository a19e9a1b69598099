/*
 * Tests the processor library's x87 and string-instruction test exports, and the reference kernels
 * that check them. Parameterized cases call HVX_CPUTestFPUOps or HVX_CPUTestStringOps with
 * operands and an operation mask. Each case then compares the answer and the last error that
 * lastError reads. When a nonzero code is expected, the case also checks the error's description
 * and the reporting function. Direct tests check that the reference expectations reject a result
 * one bit off, that the exports restore the caller's x87 control word, and that the reference
 * helpers follow the instruction definitions for truncation, FIDIV planning and NaN propagation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cputest/fpu_kernels.h"
#include "cputest/string_kernels.h"
#include "error_expectations.h"

namespace hvx::cpu {
namespace {

using testing::lastError;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// One export call: two operands, an operation mask, and the expected answer and last-error code.
// `what` labels any failure message.
struct FpuCase {
  const char* what;
  double d1, d2;
  // A bitmask of operations. Several bits run several operations in one call: the "every
  // operation" cases use 0x3FF, and mask 0 runs none.
  int32_t ops;
  int32_t result;
  int32_t errorCode;
};

class CpuFpuExportCases : public ::testing::TestWithParam<FpuCase> {};

TEST_P(CpuFpuExportCases, AnswerAndLastError) {
  const FpuCase& c = GetParam();
  EXPECT_EQ(HVX_CPUTestFPUOps(c.d1, c.d2, c.ops), c.result) << c.what;
  // The error is read right after the call, so it belongs to this call. A call that succeeds must
  // leave code 0.
  const auto error = lastError();
  EXPECT_EQ(error.code, c.errorCode) << c.what;
  if (c.errorCode != 0) {
    EXPECT_EQ(error.description, "Fatal HVX error");
    EXPECT_EQ(error.function, "HVX_CPUTestFPUOps");
  }
}

// "Fails without an error" cases expect answer 0 with error code 0, while the FIDIV overflow cases
// expect 0 together with an error code. FIDIV of 1 by 2 and FIDIV by 0 still answer 1, because the
// plan skips execution.
INSTANTIATE_TEST_SUITE_P(
    Cpu, CpuFpuExportCases,
    ::testing::Values(FpuCase{"FADD 0.1 + 0.2", 0.1, 0.2, 0x1, 1, 0},
                      // At extended precision this sum would be rounded twice and come out 1.0.
                      FpuCase{"FADD without double rounding", 1.0, 0x1.0000000000001p-53, 0x1, 1, 0},
                      FpuCase{"every operation on ordinary values", 7.9, -2.9, 0x3FF, 1, 0},
                      FpuCase{"every operation on large values", 1e300, 3e-5, 0x3FF, 1, 0},
                      FpuCase{"FIDIV of 7 by 2", 7, 2, 0x40, 1, 0},
                      FpuCase{"FIDIV of 1 by 2 runs nothing", 1, 2, 0x40, 1, 0},
                      FpuCase{"FIDIV by 0 runs nothing", 5, 0, 0x40, 1, 0},
                      FpuCase{"FIDIV rounding a half up to even", 3, 2, 0x40, 1, 0},
                      FpuCase{"FSQRT of -16", -16, 0, 0x200, 1, 0},
                      FpuCase{"FDIV of 1 by 3", 1, 3, 0x20, 1, 0},
                      FpuCase{"FDIV by 0.0 fails without an error", 1, 0.0, 0x20, 0, 0},
                      FpuCase{"FDIV by -0.0 fails without an error", 1, -0.0, 0x20, 0, 0},
                      FpuCase{"FDIV into the subnormal range", 1e-300, 3e10, 0x20, 1, 0},
                      FpuCase{"FMUL into the subnormal range", 1.5e-160, 1.1e-160, 0x8, 1, 0},
                      FpuCase{"FMUL of the smallest subnormal by 0.5", kTiny, 0.5, 0x8, 1, 0},
                      FpuCase{"FMUL overflowing to infinity", 1e308, 10, 0x8, 1, 0},
                      FpuCase{"NaN operands pass by bit pattern", kNaN, 1, 0x3FB, 1, 0},
                      FpuCase{"infinities", kInf, -kInf, 0x1 | 0x2 | 0x8 | 0x20 | 0x80 | 0x100 | 0x200, 1, 0},
                      FpuCase{"integer results out of range store the indefinite value", 2e9, -2e9, 0x14, 1, 0},
                      FpuCase{"FIDIV of the most negative integer by -1", -2147483648.0, -1, 0x40, 0, 0x20000001},
                      FpuCase{"FIDIV of an out-of-range value by -1", 1e10, -1, 0x40, 0, 0x20000001},
                      FpuCase{"operation mask 0", kNaN, kNaN, 0, 1, 0}));

TEST(CpuFpuKernels, ReportAWrongExpectationAsAFailure) {
  for (FpuOp op : {FpuOp::Fadd, FpuOp::Fsub, FpuOp::Fmul, FpuOp::Fdiv}) {
    const FpExpectation right = expectedX87Binary(op, 10.5, 3.25);
    EXPECT_TRUE(right.accepts(runX87Binary(op, 10.5, 3.25)));
    FpExpectation wrong = right;
    // accepts must compare exact bit patterns; otherwise this single-bit change would still be
    // accepted and the check would prove nothing.
    wrong.accepted[0] ^= 1;  // one unit in the last place
    EXPECT_FALSE(wrong.accepts(runX87Binary(op, 10.5, 3.25)));
  }
  for (FpuOp op : {FpuOp::Fabs, FpuOp::Fchs, FpuOp::Fsqrt}) {
    const FpExpectation right = expectedX87Unary(op, 2.0);
    EXPECT_TRUE(right.accepts(runX87Unary(op, 2.0)));
    FpExpectation wrong = right;
    wrong.accepted[0] ^= 0x8000000000000000ull;  // the sign alone
    EXPECT_FALSE(wrong.accepts(runX87Unary(op, 2.0)));
  }
  // Integer operations return plain int32 values, so exact equality is enough: 7 * -2 gives -14
  // and never -15.
  EXPECT_EQ(runX87Integer(FpuOp::Fisub, 7, -2), expectedX87Integer(FpuOp::Fisub, 7, -2));
  EXPECT_EQ(runX87Integer(FpuOp::Fimul, 7, -2), -14);
  EXPECT_NE(runX87Integer(FpuOp::Fimul, 7, -2), -15);
}

TEST(CpuFpuKernels, LeaveTheControlWordAsTheyFindIt) {
  uint16_t before, after;
  // The current word is saved so that it can be reloaded before any assertion. A failed check then
  // cannot leave the altered mode for later tests.
  asm volatile("fnstcw %0" : "=m"(before));
  // Double extended precision and rounding toward zero, as a caller might have it.
  const uint16_t callers = 0x0F7F;
  asm volatile("fldcw %0" : : "m"(callers));
  EXPECT_EQ(HVX_CPUTestFPUOps(1, 3, 0x3FF), 1);  // the kernels set their own precision and rounding
  asm volatile("fnstcw %0" : "=m"(after));
  asm volatile("fldcw %0" : : "m"(before));
  // After the call, the word must still be the caller's value and not the one the kernels load for
  // themselves.
  EXPECT_EQ(after, callers);
}

TEST(CpuFpuReference, FollowsTheInstructionDefinitions) {
  EXPECT_EQ(truncateToInt32(7.9), 7);
  EXPECT_EQ(truncateToInt32(-2.9), -2);
  // NaN and values out of int32 range, such as 3e9, give INT32_MIN, the integer indefinite value.
  EXPECT_EQ(truncateToInt32(kNaN), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncateToInt32(3e9), std::numeric_limits<int32_t>::min());
  // INT32_MIN - 1 gives -2147483649, which is out of range, so the indefinite value INT32_MIN is
  // stored.
  EXPECT_EQ(expectedX87Integer(FpuOp::Fisub, std::numeric_limits<int32_t>::min(), 1), std::numeric_limits<int32_t>::min());
  // A plan says whether the export runs FIDIV, with which divisor, and what answer to expect. For
  // 7 and 2 it runs, with divisor 6 and expected 1.
  const FidivPlan seven = planFidiv(7, 2);
  EXPECT_TRUE(seven.execute);
  EXPECT_EQ(seven.divisor, 6);
  EXPECT_EQ(seven.expected, 1);
  EXPECT_EQ(planFidiv(3, 2).expected, 2);  // 3 / 2 = 1.5 rounds to the even 2
  // Matches the export case "FIDIV of 1 by 2 runs nothing".
  EXPECT_FALSE(planFidiv(1, 2).execute);
  // Two NaNs: either one, quieted.
  const double signalling = fromBits(0x7FF0000000000001ull);
  const FpExpectation both = expectedX87Binary(FpuOp::Fadd, signalling, kNaN);
  EXPECT_TRUE(both.accepts(fromBits(0x7FF8000000000001ull)));
  EXPECT_TRUE(both.accepts(kNaN));
  EXPECT_FALSE(both.accepts(1.0));
  // With a single NaN operand, the result is that operand quieted: 0x7FF0000000000001 comes back
  // as 0x7FF8000000000001, keeping its low bit.
  EXPECT_EQ(bitsOf(runX87Binary(FpuOp::Fadd, signalling, 1.0)), 0x7FF8000000000001ull);
}

struct StringCase {
  const char* what;
  // Either string may be null or empty. An empty or null s1 is refused even with mask 0, while an
  // empty or null s2 is refused only when 0x10 (SCASB) is in the mask.
  const char* s1;
  const char* s2;
  int32_t ops;
  int32_t result;
  int32_t errorCode;
};

class CpuStringExportCases : public ::testing::TestWithParam<StringCase> {};

TEST_P(CpuStringExportCases, AnswerAndLastError) {
  const StringCase& c = GetParam();
  EXPECT_EQ(HVX_CPUTestStringOps(c.s1, c.s2, c.ops), c.result) << c.what;
  const auto error = lastError();
  EXPECT_EQ(error.code, c.errorCode) << c.what;
  if (c.errorCode != 0) {
    // Refused string calls report "Wrong parameter", unlike the FPU export's fatal error.
    EXPECT_EQ(error.description, "Wrong parameter");
    EXPECT_EQ(error.function, "HVX_CPUTestStringOps");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cpu, CpuStringExportCases,
    ::testing::Values(StringCase{"every operation", "Halvex diagnostics", "Halvex", 0x1F, 1, 0},
                      StringCase{"one character copied by words", "A", "A", 0x7, 1, 0},
                      StringCase{"three characters copied by words", "abc", "x", 0x2, 1, 0},
                      StringCase{"SCASB of a missing character", "abc", "z", 0x10, 1, 0},
                      StringCase{"CMPSB of strings differing at the end", "abc", "abd", 0x8, 1, 0},
                      StringCase{"CMPSB against a prefix", "abc", "ab", 0x8, 1, 0},
                      StringCase{"CMPSB against an empty string", "abc", "", 0x8, 1, 0},
                      StringCase{"empty string 2 without SCASB", "abc", "", 0xF, 1, 0},
                      StringCase{"null string 2 without SCASB", "abc", nullptr, 0xF, 1, 0},
                      StringCase{"empty string 1 even with mask 0", "", "abc", 0, 0, 0x20000002},
                      StringCase{"null string 1", nullptr, "abc", 0x1, 0, 0x20000002},
                      StringCase{"empty string 2 with SCASB", "abc", "", 0x10, 0, 0x20000002}));

TEST(CpuStringExports, CopyStringsLongerThan255Characters) {
  std::string text(5000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  // s2 points 4000 characters in, so it is the 1000-character tail of the same buffer.
  EXPECT_EQ(HVX_CPUTestStringOps(text.c_str(), text.c_str() + 4000, 0x1F), 1);
  // Leaves 4999 characters.
  text.pop_back();  // odd length for the word copy
  EXPECT_EQ(HVX_CPUTestStringOps(text.c_str(), "q", 0x1F), 1);
}

TEST(CpuStringKernels, ReportAWrongExpectationAsAFailure) {
  for (StringOp op : {StringOp::LodsbStosb, StringOp::LodswStosw, StringOp::RepMovsb}) {
    // Each copy kernel must match the expected text exactly; a changed last character or a shorter
    // string must be reported as disagreement.
    EXPECT_TRUE(copyAgrees(op, "hello", "hello"));
    EXPECT_FALSE(copyAgrees(op, "hello", "hellp"));
    EXPECT_FALSE(copyAgrees(op, "hello", "hell"));
  }
  EXPECT_TRUE(cmpsbAgrees("abc", "abd", false));
  // The third argument is the expected comparison outcome, so a wrong expectation must make the
  // check fail.
  EXPECT_FALSE(cmpsbAgrees("abc", "abd", true));
  EXPECT_TRUE(cmpsbAgrees("abc", "ab", true));
  EXPECT_TRUE(scasbAgrees("abc", 'c', true));
  EXPECT_FALSE(scasbAgrees("abc", 'c', false));
  EXPECT_FALSE(scasbAgrees("abc", 'z', true));
  // A count of zero never enters the loop.
  EXPECT_TRUE(runCmpsbEqual("a", "b", 0));
  // With a zero count, the scan reports not found even though 'a' is the first character.
  EXPECT_FALSE(runScasbFound("a", 0, 'a'));
}

}  // namespace
}  // namespace hvx::cpu
