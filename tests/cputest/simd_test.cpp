/*
 * Checks the MMX and SSSE3 exports, their reference arithmetic and the kernels' comparison,
 * including what the exports do when the processor lacks an extension. FakeProcessor overrides the
 * detected features for the scope of one test and returns to the real ones at its end, so later
 * tests see the real processor again. Tests needing SSSE3 skip where it is missing, and each error
 * is read right after the call that recorded it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "cputest/cpu_features.h"
#include "cputest/mmx_kernels.h"
#include "cputest/ssse3_kernels.h"
#include "error_expectations.h"

namespace hvx::cpu {
namespace {

using testing::lastError;

// The 28 values with exactly two of eight bits set.
constexpr int32_t kMmxPairs[] = {3,  5,  6,  9,  10, 12, 17, 18,  20,  24,  33,  34,  36,  40,
                                 48, 65, 66, 68, 72, 80, 96, 129, 130, 132, 136, 144, 160, 192};

// Pretends, for one test, that the processor lacks an extension.
class FakeProcessor {
 public:
  // The override holds until the destructor passes nullptr, which returns to the detected
  // features.
  explicit FakeProcessor(CpuFeatures features) { overrideCpuFeatures(&features); }
  ~FakeProcessor() { overrideCpuFeatures(nullptr); }
};

TEST(CpuMmxExports, RegistersAndOperationsOnEveryPair) {
  // All eight register bits at once pass.
  EXPECT_EQ(HVX_CPUTestMMXRegisters(static_cast<int32_t>(0x89ABCDEF), 0xFF), 1);
  for (int32_t pair : kMmxPairs) {
    for (uint32_t v1 : {0u, 0x7F7F8001u, 0xFFFFFFFFu, 0x80008000u}) {
      for (uint32_t v2 : {0u, 1u, 4u, 15u, 16u, 0xFFFFFFFFu, 0x7FFF8000u}) {
        // Every pair with mask 0x7FF, on operands with sign and lane edges and counts on both
        // sides of 16.
        ASSERT_EQ(HVX_CPUTestMMXOps(static_cast<int32_t>(v1), static_cast<int32_t>(v2), pair, 0x7FF), 1)
            << pair << " " << std::hex << v1 << " " << v2;
      }
    }
  }
  EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0);
}

TEST(CpuMmxExports, RefuseMasksAndPairsTheyDoNotServe) {
  // A mask with bit 8 set is refused, and so is pair 7, three bits set, once any operation is
  // asked.
  EXPECT_EQ(HVX_CPUTestMMXRegisters(1, 0x100), 0);
  auto error = lastError();
  EXPECT_EQ(error.code, 0x20000002);
  EXPECT_EQ(error.description, "Wrong parameter");
  EXPECT_EQ(error.function, "HVX_CPUTestMMXRegisters");
  EXPECT_EQ(HVX_CPUTestMMXOps(1, 2, 7, 0x1), 0);
  error = lastError();
  EXPECT_EQ(error.code, 0x20000002);
  EXPECT_EQ(error.function, "HVX_CPUTestMMXOps");
  EXPECT_EQ(HVX_CPUTestMMXOps(1, 2, 7, 0), 1);  // no operation: nothing to refuse
}

TEST(CpuMmxExports, AProcessorWithoutMmxIsAFaultNotACrash) {
  // With MMX reported absent both exports answer 0 with the fatal code and their own name instead
  // of executing.
  FakeProcessor noMmx({.mmx = false, .ssse3 = false, .longMode = true});
  EXPECT_EQ(HVX_CPUTestMMXRegisters(1, 1), 0);
  auto error = lastError();
  EXPECT_EQ(error.code, 0x20000001);
  EXPECT_EQ(error.description, "Fatal HVX error");
  EXPECT_EQ(error.function, "HVX_CPUTestMMXRegisters");
  EXPECT_EQ(HVX_CPUTestMMXOps(1, 2, 3, 0x1), 0);
  EXPECT_EQ(lastError().function, "HVX_CPUTestMMXOps");
}

// Worked: 3 × -5 is -15 in the low doubleword; -3 × 5 is -15, whose high half is 0xFFFF; 0x8000 ×
// 0x8000 twice sums to 2^31, which wraps to 0x80000000; word shifts by 16 or more clear every
// word.
TEST(CpuMmxReference, EdgeValues) {
  EXPECT_EQ(expectedMmx(MmxOp::Paddb, 0x7F, 0x01), 0x80u);  // no carry into the next byte
  EXPECT_EQ(expectedMmx(MmxOp::Psllw, 0x00018001, 4), 0x00100010u);
  EXPECT_EQ(expectedMmx(MmxOp::Psllw, 0x00018001, 16), 0u);
  EXPECT_EQ(expectedMmx(MmxOp::Psrlw, 0x00018001, 0xFFFFFFFF), 0u);
  EXPECT_EQ(expectedMmx(MmxOp::Pmaddwd, 3, static_cast<uint32_t>(-5) & 0xFFFF), static_cast<uint32_t>(-15));
  EXPECT_EQ(expectedMmx(MmxOp::Pmulhw, static_cast<uint32_t>(-3) & 0xFFFF, 5), 0x0000FFFFu);
  EXPECT_EQ(expectedMmx(MmxOp::Pmaddwd, 0x80008000, 0x80008000), 0x80000000u);
}

TEST(CpuMmxKernels, ReportAWrongExpectationAsAFailure) {
  for (int bit = 0; bit <= static_cast<int>(MmxOp::Psrlw); ++bit) {
    const MmxOp op = static_cast<MmxOp>(bit);
    // A pair from the start, the end and the middle of the table.
    for (int32_t pair : {3, 192, 66}) {
      const uint32_t v1 = 0x12345678, v2 = 3;
      EXPECT_TRUE(mmxKernelAgrees(op, pair, v1, v2, expectedMmx(op, v1, v2))) << bit;
      // The upper lanes count too, not only the lowest one.
      EXPECT_FALSE(mmxKernelAgrees(op, pair, v1, v2, expectedMmx(op, v1, v2) ^ 0x01000000u)) << bit;
    }
  }
  EXPECT_TRUE(mmxRegisterAgrees(7, 42, 42));
  EXPECT_FALSE(mmxRegisterAgrees(7, 42, 43));
  // Pair 7 has three bits set, so no kernel runs and there is no value.
  EXPECT_FALSE(runMmxKernel(MmxOp::Paddb, 7, 1, 2).has_value());
}

// MMX registers alias the x87 register stack, so an x87 call right after MMX work must still pass.
TEST(CpuMmxKernels, LeaveTheX87UnitUsable) {
  EXPECT_EQ(HVX_CPUTestMMXOps(1, 2, 192, 0x7FF), 1);
  EXPECT_EQ(HVX_CPUTestFPUOps(1.5, 2.25, 0x3FF), 1);
}

TEST(CpuSsse3Exports, EveryFormOnEdgeValues) {
  if (!cpuFeatures().ssse3) GTEST_SKIP() << "this processor has no SSSE3";
  const uint32_t values[] = {0u, 1u, 0x7FFF7FFFu, 0x80008000u, 0xFFFFFFFFu, 0x80000000u, 0x00008000u,
                             0x40004000u, 0x0F8F7F80u, 0x12345678u};
  for (uint32_t v1 : values)
    for (uint32_t v2 : values)
      ASSERT_EQ(HVX_CPUTestSSSE3Ops(static_cast<int32_t>(v1), static_cast<int32_t>(v2), -1), 1)
          << std::hex << v1 << " " << v2;
}

TEST(CpuSsse3Exports, LeaveTheLastErrorAlone) {
  // Unlike the integer exports, a passing SSSE3 call leaves the error recorded before it.
  HVX_CPUTest16BitsRegisters(1, 0);  // records "Wrong parameter"
  EXPECT_EQ(HVX_CPUTestSSSE3Ops(1, 2, 0), 1);
  EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0x20000002);
}

TEST(CpuSsse3Exports, AProcessorWithoutSsse3AnswersZeroWithoutExecuting) {
  // A nonzero mask answers 0 without SSSE3; mask 0 has nothing to execute and answers 1.
  FakeProcessor noSsse3({.mmx = true, .ssse3 = false, .longMode = true});
  EXPECT_EQ(HVX_CPUTestSSSE3Ops(1, 2, 0x1), 0);
  EXPECT_EQ(HVX_CPUTestSSSE3Ops(1, 2, 0), 1);
}

TEST(CpuSsse3Reference, ExactDefinitions) {
  auto wordOf = [](const SimdValue& v, int i) { return static_cast<uint16_t>(v.bytes[2 * i] | v.bytes[2 * i + 1] << 8); };
  // PMULHRSW rounds: 0x4000 × 0x4000 gives 0x2000 exactly.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Pmulhrsw, SimdForm::Mmx, 0x4000, 0x4000), 0), 0x2000);
  // 0x8000 × 0x8000 is 2^30; shifted right 14 it is 2^16, plus one and halved it is 0x8000, read
  // as -32768.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Pmulhrsw, SimdForm::Mmx, 0x8000, 0x8000), 0), 0x8000);  // wraps
  // 0x0001 × 0x4000 shifted right 14 is 1, and (1 + 1) halved stays 1.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Pmulhrsw, SimdForm::Mmx, 0x0001, 0x4000), 0), 0x0001);  // 0.5 rounds up
  // PMADDUBSW saturates at 32767: 255 × 127 + 255 × 127.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Pmaddubsw, SimdForm::Xmm, 0xFFFF, 0x7F7F), 0), 0x7FFF);
  // 255 × -128 twice is -65280, saturated to -32768, 0x8000.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Pmaddubsw, SimdForm::Xmm, 0xFFFF, 0x8080), 0), 0x8000);
  // 0x7FFF plus itself saturates with PHADDSW but wraps to 0xFFFE with PHADDW.
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Phaddsw, SimdForm::Mmx, 0x7FFF7FFF, 0), 0), 0x7FFF);
  EXPECT_EQ(wordOf(expectedSsse3(Ssse3Op::Phaddw, SimdForm::Mmx, 0x7FFF7FFF, 0), 0), 0xFFFE);
  // The words of v1 are 3 and 5; the sign word 0x8000 negates 3 to 0xFFFD and the zero word gives
  // 0.
  const SimdValue sign = expectedSsse3(Ssse3Op::Psignw, SimdForm::Mmx, 0x00050003, 0x00008000);
  EXPECT_EQ(wordOf(sign, 0), 0xFFFD);
  EXPECT_EQ(wordOf(sign, 1), 0x0000);
  // Byte 3 is 0x80, -128, whose magnitude no signed byte holds, so it stays 0x80.
  EXPECT_EQ(expectedSsse3(Ssse3Op::Pabsb, SimdForm::Mmx, 0x80FF7F01, 0).bytes[3], 0x80);
}

TEST(CpuSsse3Kernels, ReportAWrongExpectationAsAFailure) {
  if (!cpuFeatures().ssse3) GTEST_SKIP() << "this processor has no SSSE3";
  for (int i = 0; i < kSsse3OpCount; ++i) {
    for (SimdForm form : {SimdForm::Mmx, SimdForm::Xmm}) {
      const Ssse3Op op = static_cast<Ssse3Op>(i);
      const SimdValue right = expectedSsse3(op, form, 0x4000C001, 0x05848203);
      EXPECT_TRUE(ssse3KernelAgrees(op, form, 0x4000C001, 0x05848203, right)) << i;
      // PMULHRSW one step off (the old tolerance) and a byte in the upper half both fail.
      SimdValue offByOne = right;
      offByOne.bytes[0] ^= 1;
      EXPECT_FALSE(ssse3KernelAgrees(op, form, 0x4000C001, 0x05848203, offByOne)) << i;
      SimdValue upper = right;
      // Byte 7 is the top of the 8-byte MMX value and byte 15 the top of the 16-byte XMM value.
      upper.bytes[form == SimdForm::Mmx ? 7 : 15] ^= 0x40;
      EXPECT_FALSE(ssse3KernelAgrees(op, form, 0x4000C001, 0x05848203, upper)) << i;
    }
  }
}

}  // namespace
}  // namespace hvx::cpu
