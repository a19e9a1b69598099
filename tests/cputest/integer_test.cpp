/*
 * Checks the four integer exports against a table of answers and last errors, then sweeps edge
 * operands through every operation each code serves, and last tests the reference arithmetic and
 * the kernels' own comparison. Each row names its export twice, as a pointer and as the name a
 * failure must record, and expects 1 for a pass or 0 for a refusal or fault. The last error is
 * read right after each call, and only the function name outlives later passing calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "cputest/integer_kernels.h"
#include "error_expectations.h"

namespace hvx::cpu {
namespace {

using testing::lastError;

using MathExport = int32_t (*)(int32_t, int32_t, int32_t, int32_t);

// The codes that come with "Wrong parameter" and "Fatal HVX error", as the checks below pair them.
constexpr int32_t kWrong = 0x20000002;
constexpr int32_t kFatal = 0x20000001;

struct ExportCase {
  const char* what;
  MathExport call;
  const char* exportName;
  // ops has one bit per operation, as the row names show: 0x1 ADD, 0x4 MUL, 0x10 DIV, 0x20 IDIV,
  // 0x40 INC, 0x100 SHR, 0x200 SHL.
  int32_t v1, v2, code, ops;
  int32_t result;
  int32_t errorCode;
};

class CpuIntegerExportCases : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CpuIntegerExportCases, AnswerAndLastError) {
  const ExportCase& c = GetParam();
  EXPECT_EQ(c.call(c.v1, c.v2, c.code, c.ops), c.result) << c.what;
  const auto error = lastError();
  EXPECT_EQ(error.code, c.errorCode) << c.what;
  if (c.errorCode == kWrong) {
    EXPECT_EQ(error.description, "Wrong parameter");
    EXPECT_EQ(error.function, c.exportName);
  } else if (c.errorCode == kFatal) {
    EXPECT_EQ(error.description, "Fatal HVX error");
    EXPECT_EQ(error.function, c.exportName);
  } else {
    EXPECT_EQ(error.description, "");
  }
}

// Each macro fills two fields, the export's address and its name, so a row cannot pair one export
// with another's name.
#define M16 &HVX_CPUTest16BitsMathOps, "HVX_CPUTest16BitsMathOps"
#define M32 &HVX_CPUTest32BitsMathOps, "HVX_CPUTest32BitsMathOps"
#define L16 &HVX_CPUTest16BitsLogicalOps, "HVX_CPUTest16BitsLogicalOps"
#define L32 &HVX_CPUTest32BitsLogicalOps, "HVX_CPUTest32BitsLogicalOps"

// The fatal rows are divisions whose quotient cannot be formed at that width: 5 by 0x10000 has a
// zero low half at 16 bits, and -32768 by -1 gives 32768, which no signed 16-bit word holds. The
// wrong rows ask an operation with a code it does not serve, matching the masks the edge sweep
// builds.
INSTANTIATE_TEST_SUITE_P(
    Cpu, CpuIntegerExportCases,
    ::testing::Values(
        ExportCase{"16-bit ADD wraps", M16, 30000, 30000, 3, 0x1, 1, 0},
        ExportCase{"SHR 0x8000 by 1", M16, 0x8000, 1, 5, 0x100, 1, 0},
        ExportCase{"SHL 0x0180 by 8", M16, 0x0180, 8, 5, 0x200, 1, 0},
        ExportCase{"count 20 used as 8", M16, 0x7F00, 20, 5, 0x100, 1, 0},
        ExportCase{"negative count uses CL", M16, 0x1234, -1, 12, 0x300, 1, 0},
        ExportCase{"MUL 0xFFFF by 2", M16, 0xFFFF, 2, 3, 0x4, 1, 0},
        ExportCase{"IMUL -1 by 2", M16, -1, 2, 9, 0x8, 1, 0},
        ExportCase{"DIV 1000 by 7", M16, 1000, 7, 3, 0x10, 1, 0},
        ExportCase{"16-bit DIV of a dividend above 255", M16, 60000, 7, 5, 0x10, 1, 0},
        ExportCase{"IDIV -7 by 2", M16, -7, 2, 5, 0x20, 1, 0},
        ExportCase{"32-bit IDIV of the most negative by 2", M32, std::numeric_limits<int32_t>::min(), 2, 3, 0x20, 1, 0},
        ExportCase{"32-bit MUL carries into EDX", M32, -1, -1, 9, 0xC, 1, 0},
        ExportCase{"INC with code 6 increments BX", M16, 0xFFFF, 0, 6, 0x40, 1, 0},
        ExportCase{"DEC of 0 wraps", M32, 0, 0, 8, 0x80, 1, 0},
        ExportCase{"operation mask 0", M16, 1, 0, 7, 0, 1, 0},
        ExportCase{"DIV by 0", M16, 5, 0, 3, 0x10, 0, kFatal},
        ExportCase{"16-bit DIV by a divisor with zero low half", M16, 5, 0x10000, 3, 0x10, 0, kFatal},
        ExportCase{"16-bit IDIV -32768 by -1", M16, -32768, -1, 5, 0x20, 0, kFatal},
        ExportCase{"32-bit IDIV most negative by -1", M32, std::numeric_limits<int32_t>::min(), -1, 3, 0x20, 0, kFatal},
        ExportCase{"32-bit DIV by 0", M32, 7, 0, 5, 0x10, 0, kFatal},
        ExportCase{"ADD with code 7", M16, 1, 2, 7, 0x1, 0, kWrong},
        ExportCase{"MUL with code 6", M32, 1, 2, 6, 0x4, 0, kWrong},
        ExportCase{"SHR with code 3", M16, 1, 2, 3, 0x100, 0, kWrong},
        ExportCase{"DIV with code 9", M16, 1, 2, 9, 0x10, 0, kWrong},
        ExportCase{"INC with code 16", M16, 1, 0, 16, 0x40, 0, kWrong},
        ExportCase{"AND, OR, XOR on every pair", L16, 0x5A5A, 0x0FF0, 12, 0x7, 1, 0},
        ExportCase{"16-bit NOT with code 0 runs nothing", L16, 0x1234, 0, 0, 0x8, 1, 0},
        ExportCase{"16-bit NOT with code 15", L16, 0x1234, 0, 15, 0x8, 1, 0},
        ExportCase{"32-bit NOT with code 0", L32, 0x1234, 0, 0, 0x8, 0, kWrong},
        ExportCase{"32-bit NOT with code 12", L32, -1, 0, 12, 0x8, 1, 0},
        ExportCase{"XOR with code 11", L32, 1, 2, 11, 0x4, 0, kWrong}));

// The calls run in this order on purpose: the refusal names HVX_CPUTest16BitsRegisters, and the
// passing call after it must leave that name behind.
TEST(CpuIntegerRegisterExports, RoundTripAllFourRegistersOrRefuseTheMask) {
  EXPECT_EQ(HVX_CPUTest16BitsRegisters(0x12345678, 8), 1);  // the low 16 bits through AX..DX
  EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0);
  EXPECT_EQ(HVX_CPUTest32BitsRegisters(-1, 1), 1);
  EXPECT_EQ(HVX_CPUTest16BitsRegisters(5, 0x10), 0);
  auto error = lastError();
  EXPECT_EQ(error.code, kWrong);
  EXPECT_EQ(error.function, "HVX_CPUTest16BitsRegisters");
  // The next test call clears code and description but keeps the failing function's name.
  EXPECT_EQ(HVX_CPUTest32BitsRegisters(5, 2), 1);
  error = lastError();
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.description, "");
  EXPECT_EQ(error.function, "HVX_CPUTest16BitsRegisters");
}

// Operand values at the edges of both widths: zero, one, all ones, the signed extremes, carries.
constexpr uint32_t kEdgeValues[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u,
                                    0x7FFFFFFFu, 0x80000000u, 0x12345678u, 0xFFFF0001u};
// Each code has exactly two of the four low bits set.
constexpr int32_t kPairCodes[] = {3, 5, 6, 9, 10, 12};

TEST(CpuIntegerExports, EveryServedOperationAgreesOnEdgeValues) {
  for (uint32_t v1 : kEdgeValues) {
    for (uint32_t v2 : kEdgeValues) {
      for (int32_t code : kPairCodes) {
        for (const auto& [call, width] : {std::pair{&HVX_CPUTest16BitsMathOps, Width::W16},
                                          std::pair{&HVX_CPUTest32BitsMathOps, Width::W32}}) {
          int32_t ops = 0x3 | 0xC0;  // ADD, SUB, INC, DEC
          // MUL and IMUL only with codes 3, 5 and 9; with 6 the export refuses, as a table row
          // shows.
          if (code == 3 || code == 5 || code == 9) ops |= 0xC;
          // DIV and IDIV only with codes 3 and 5, and only when neither would fault, since a fault
          // makes the answer 0.
          if ((code == 3 || code == 5) && !mathWouldFault(width, MathOp::Div, v1, v2) &&
              !mathWouldFault(width, MathOp::Idiv, v1, v2))
            ops |= 0x30;
          // The shifts only with codes 5, 6 and 12.
          if (code == 5 || code == 6 || code == 12) ops |= 0x300;
          ASSERT_EQ(call(static_cast<int32_t>(v1), static_cast<int32_t>(v2), code, ops), 1)
              << std::hex << v1 << " " << v2 << " code " << std::dec << code;
        }
        ASSERT_EQ(HVX_CPUTest16BitsLogicalOps(static_cast<int32_t>(v1), static_cast<int32_t>(v2), code, 0xF), 1);
        ASSERT_EQ(HVX_CPUTest32BitsLogicalOps(static_cast<int32_t>(v1), static_cast<int32_t>(v2), code, 0xF), 1);
      }
    }
  }
}

// The kernels compare what the registers held with what the caller expects: a wrong
// expectation in either result register is a failure.
TEST(CpuIntegerKernels, ReportAWrongExpectationAsAFailure) {
  // For shifts the count goes through the exports' clamp first; at 16 bits only the low half of v2
  // is read.
  const uint32_t v1 = 0x9234ABCD, v2 = 0x00070003;
  for (Width width : {Width::W16, Width::W32}) {
    for (int bit = 0; bit <= static_cast<int>(MathOp::Shl); ++bit) {
      const MathOp op = static_cast<MathOp>(bit);
      for (int32_t code : {1, 2, 4, 8, 3, 5, 6, 9, 10, 12}) {
        if (!hasMathKernel(op, code)) continue;
        const uint32_t b = (op == MathOp::Shr || op == MathOp::Shl) ? clampShiftCount(width, v2) : v2;
        const RegResult right = expectedMath(width, op, v1, b);
        EXPECT_TRUE(mathKernelAgrees(width, op, code, v1, b, right)) << bit << " " << code;
        // One wrong bit in the low result must make the kernel disagree.
        EXPECT_FALSE(mathKernelAgrees(width, op, code, v1, b, {right.low ^ 1u, right.high})) << bit << " " << code;
        // Only these four fill a second result register, so only they get its expectation spoiled
        // too.
        if (op == MathOp::Mul || op == MathOp::Imul || op == MathOp::Div || op == MathOp::Idiv) {
          EXPECT_FALSE(mathKernelAgrees(width, op, code, v1, b, {right.low, right.high ^ 0x100u})) << bit;
        }
      }
    }
    for (int bit = 0; bit <= static_cast<int>(LogicOp::Not); ++bit) {
      const LogicOp op = static_cast<LogicOp>(bit);
      for (int32_t code : {1, 2, 4, 8, 3, 5, 6, 9, 10, 12}) {
        if (!hasLogicKernel(op, code)) continue;
        const RegResult right = expectedLogic(width, op, v1, v2);
        EXPECT_TRUE(logicKernelAgrees(width, op, code, v1, v2, right));
        // Logic results have no high register, so the wrong expectation flips bit 15 of the low
        // one.
        EXPECT_FALSE(logicKernelAgrees(width, op, code, v1, v2, {right.low ^ 0x8000u, 0}));
      }
    }
    for (int32_t reg : {1, 2, 4, 8}) {
      EXPECT_TRUE(registerKernelAgrees(width, reg, v1, expectedRegister(width, v1)));
      EXPECT_FALSE(registerKernelAgrees(width, reg, v1, expectedRegister(width, v1) ^ 2u));
    }
  }
}

// Worked cases: 1000 / 7 is 142 remainder 6; 0xFFFF × 2 unsigned is 0x1FFFE, low 0xFFFE and high
// 0x0001, but signed it is -2, high 0xFFFF; 0x80000000 squared signed is 2^62, high word
// 0x40000000.
TEST(CpuIntegerReference, ShiftCountAndProductsFollowTheInstructions) {
  EXPECT_EQ(clampShiftCount(Width::W16, 20), 8u);
  EXPECT_EQ(clampShiftCount(Width::W16, 0xFFFF), 0xFFFFu);  // -1 stays; CL gives 31
  EXPECT_EQ(clampShiftCount(Width::W32, 0x00010003), 8u);   // a large positive 32-bit count
  EXPECT_EQ(clampShiftCount(Width::W16, 0x00010003), 3u);   // the 16-bit kernels read only CX
  EXPECT_EQ(expectedMath(Width::W16, MathOp::Shr, 0x1234, 0xFFFF), (RegResult{0, 0}));
  EXPECT_EQ(expectedMath(Width::W16, MathOp::Mul, 0xFFFF, 2), (RegResult{0xFFFE, 0x0001}));
  EXPECT_EQ(expectedMath(Width::W16, MathOp::Imul, 0xFFFF, 2), (RegResult{0xFFFE, 0xFFFF}));
  EXPECT_EQ(expectedMath(Width::W16, MathOp::Div, 1000, 7), (RegResult{142, 6}));
  EXPECT_EQ(expectedMath(Width::W16, MathOp::Idiv, static_cast<uint32_t>(-7), 2), (RegResult{0xFFFD, 0xFFFF}));
  EXPECT_EQ(expectedMath(Width::W32, MathOp::Imul, 0x80000000u, 0x80000000u), (RegResult{0, 0x40000000u}));
}

}  // namespace
}  // namespace hvx::cpu
