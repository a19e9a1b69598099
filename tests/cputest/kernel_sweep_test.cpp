// Every kernel against the reference arithmetic on random operands. This file is built twice,
// against the kernels compiled without and with optimisation, so a clobber list that lets the
// optimiser keep a value in a register the kernel overwrites shows up as a mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "cputest/cpu_features.h"
#include "cputest/fpu_kernels.h"
#include "cputest/integer_kernels.h"
#include "cputest/mmx_kernels.h"
#include "cputest/ssse3_kernels.h"
#include "cputest/string_kernels.h"
#include "cputest/wide_register_kernels.h"

#ifndef HVX_SWEEP_SUITE
// Without a name from the build this one is used, so each of the two builds can pass its own suite
// name and report apart.
#define HVX_SWEEP_SUITE CpuKernelSweep
#endif

namespace hvx::cpu {
namespace {

// Rounds per kernel and code; the MMX sweep runs a tenth of this per pair and the x87 sweep ten
// times as many.
constexpr int kRounds = 300;
// The four single-bit codes, then the six two-bit ones; a code with no kernel for an operation is
// skipped.
constexpr int32_t kCodes[] = {1, 2, 4, 8, 3, 5, 6, 9, 10, 12};

// Random words biased toward the edges where carries and signs change.
class Operands {
 public:
  // One draw in four is an edge value, one in four a 16-bit value and two in four a full 32-bit
  // word.
  uint32_t next() {
    static constexpr uint32_t edges[] = {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu,
                                         0x10000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    const uint32_t pick = random_() % 4;
    if (pick == 0) return edges[random_() % std::size(edges)];
    if (pick == 1) return random_() & 0xFFFFu;
    return random_();
  }
  // Two draws joined into one 64-bit value, one draw in each half.
  uint64_t next64() { return static_cast<uint64_t>(next()) << 32 | next(); }

 private:
  // A fixed seed makes every run draw the same operands, so a failure repeats with the printed
  // values.
  std::mt19937 random_{20261212u};
};

TEST(HVX_SWEEP_SUITE, IntegerKernels) {
  Operands operands;
  for (Width width : {Width::W16, Width::W32}) {
    for (int bit = 0; bit <= static_cast<int>(MathOp::Shl); ++bit) {
      const MathOp op = static_cast<MathOp>(bit);
      for (int32_t code : kCodes) {
        if (!hasMathKernel(op, code)) continue;
        for (int round = 0; round < kRounds; ++round) {
          const uint32_t v1 = operands.next();
          uint32_t v2 = operands.next();
          // Counts go through the same clamp the exports apply, and a division that would fault is
          // skipped, since it has no result to compare.
          if (op == MathOp::Shr || op == MathOp::Shl) v2 = clampShiftCount(width, v2);
          if (mathWouldFault(width, op, v1, v2)) continue;
          ASSERT_EQ(runMathKernel(width, op, code, v1, v2), expectedMath(width, op, v1, v2))
              << "op " << bit << " code " << code << " " << std::hex << v1 << " " << v2;
        }
      }
    }
    for (int bit = 0; bit <= static_cast<int>(LogicOp::Not); ++bit) {
      const LogicOp op = static_cast<LogicOp>(bit);
      for (int32_t code : kCodes) {
        if (!hasLogicKernel(op, code)) continue;
        for (int round = 0; round < kRounds; ++round) {
          const uint32_t v1 = operands.next(), v2 = operands.next();
          ASSERT_EQ(runLogicKernel(width, op, code, v1, v2), expectedLogic(width, op, v1, v2)) << bit << " " << code;
        }
      }
    }
    for (int32_t reg : {1, 2, 4, 8}) {
      const uint32_t v = operands.next();
      ASSERT_EQ(runRegisterKernel(width, reg, v), expectedRegister(width, v));
    }
  }
  // Each wide register must give back exactly the value written to it.
  for (int i = 0; i < kWideRegisterCount; ++i) {
    const uint64_t v = operands.next64();
    ASSERT_EQ(runWideRegisterKernel(i, v), v) << i;
  }
}

TEST(HVX_SWEEP_SUITE, MmxKernels) {
  if (!cpuFeatures().mmx) GTEST_SKIP() << "this processor has no MMX";
  Operands operands;
  for (int bit = 0; bit <= static_cast<int>(MmxOp::Psrlw); ++bit) {
    const MmxOp op = static_cast<MmxOp>(bit);
    for (int32_t code = 0; code < 256; ++code) {
      if (!isMmxPairCode(code)) continue;
      for (int round = 0; round < kRounds / 10; ++round) {
        const uint32_t v1 = operands.next();
        // For the two word shifts, odd rounds use a count below 20, so counts under 16 and of 16
        // or more both occur; even rounds use a full word.
        const uint32_t v2 = (op == MmxOp::Psllw || op == MmxOp::Psrlw) && round % 2 ? operands.next() % 20 : operands.next();
        ASSERT_EQ(runMmxKernel(op, code, v1, v2), expectedMmx(op, v1, v2))
            << "op " << bit << " pair " << code << " " << std::hex << v1 << " " << v2;
      }
    }
  }
  // All eight MMX registers, each given a different value.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(runMmxRegisterKernel(i, 0xA5A5F00Fu + i), 0xA5A5F00Fu + i);
}

TEST(HVX_SWEEP_SUITE, Ssse3Kernels) {
  if (!cpuFeatures().ssse3) GTEST_SKIP() << "this processor has no SSSE3";
  Operands operands;
  for (int i = 0; i < kSsse3OpCount; ++i) {
    for (SimdForm form : {SimdForm::Mmx, SimdForm::Xmm}) {
      for (int round = 0; round < kRounds; ++round) {
        const uint32_t v1 = operands.next(), v2 = operands.next();
        const Ssse3Op op = static_cast<Ssse3Op>(i);
        ASSERT_EQ(runSsse3Kernel(op, form, v1, v2), expectedSsse3(op, form, v1, v2))
            << "op " << i << " form " << static_cast<int>(form) << " " << std::hex << v1 << " " << v2;
      }
    }
  }
}

TEST(HVX_SWEEP_SUITE, X87Kernels) {
  // Its own fixed seed, separate from Operands, so these operands also repeat.
  std::mt19937_64 random(7u);
  auto anyDouble = [&] {
    // Raw bit patterns cover NaNs, infinities and subnormals; ordinary values come from a range.
    return random() % 2 ? fromBits(random()) : std::uniform_real_distribution<double>(-1e6, 1e6)(random);
  };
  for (int round = 0; round < kRounds * 10; ++round) {
    const double a = anyDouble(), b = anyDouble();
    // The expectation decides which results it accepts instead of being compared for equality.
    for (FpuOp op : {FpuOp::Fadd, FpuOp::Fsub, FpuOp::Fmul, FpuOp::Fdiv})
      ASSERT_TRUE(expectedX87Binary(op, a, b).accepts(runX87Binary(op, a, b)))
          << static_cast<int>(op) << " " << std::hexfloat << a << " " << b;
    for (FpuOp op : {FpuOp::Fabs, FpuOp::Fchs, FpuOp::Fsqrt}) {
      // Fsqrt gets the operand with its sign bit cleared, so no operand it sees is negative.
      const double operand = op == FpuOp::Fsqrt ? fromBits(bitsOf(a) & ~0x8000000000000000ull) : a;
      ASSERT_TRUE(expectedX87Unary(op, operand).accepts(runX87Unary(op, operand))) << std::hexfloat << operand;
    }
    // The doubles truncated to 32-bit integers feed FISUB and FIMUL, whose results are compared
    // exactly.
    const int32_t i1 = truncateToInt32(a), i2 = truncateToInt32(b);
    for (FpuOp op : {FpuOp::Fisub, FpuOp::Fimul}) ASSERT_EQ(runX87Integer(op, i1, i2), expectedX87Integer(op, i1, i2));
    // n2 falls in -500..499; planFidiv decides whether the division runs and with which divisor,
    // and rounds it declines are skipped.
    const int32_t n1 = static_cast<int32_t>(random()), n2 = static_cast<int32_t>(random() % 1000) - 500;
    const FidivPlan plan = planFidiv(n1, n2);
    if (plan.execute) {
      ASSERT_EQ(runX87Integer(FpuOp::Fidiv, n1, plan.divisor), plan.expected) << n1 << " " << n2;
    }
  }
}

TEST(HVX_SWEEP_SUITE, StringKernels) {
  std::mt19937 random(11u);
  for (int round = 0; round < kRounds; ++round) {
    // a has 1 to 600 characters and b 0 to 599, all from 'a' to 'c' so that matches are common.
    std::string a(random() % 600 + 1, ' '), b(random() % 600, ' ');
    for (char& c : a) c = static_cast<char>('a' + random() % 3);
    for (char& c : b) c = static_cast<char>('a' + random() % 3);
    // Every third round b becomes a prefix of a, of length b.size() modulo a.size() + 1, which
    // never exceeds a.
    if (round % 3 == 0) b = a.substr(0, b.size() % (a.size() + 1));  // equal prefixes too
    for (StringOp op : {StringOp::LodsbStosb, StringOp::LodswStosw, StringOp::RepMovsb}) ASSERT_TRUE(copyAgrees(op, a, a));
    ASSERT_TRUE(cmpsbAgrees(a, b, expectedCmpsbEqual(a, b)));
    // The searched character ranges over 'a' to 'd', and 'd' never occurs in a, so some searches
    // must come up empty.
    const char c = static_cast<char>('a' + random() % 4);
    ASSERT_TRUE(scasbAgrees(a, c, expectedScasbFound(a, c)));
  }
}

}  // namespace
}  // namespace hvx::cpu
