#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

#include "cputest/fault_guard.h"
#include "error_expectations.h"
#include "processor_faults.h"

namespace hvx::cpu {
namespace {

// A kernel that faults although nothing checked it first: the backstop ends it and leaves the
// floating-point units usable.
TEST(CpuFaultBackstop, CatchesAnInvalidInstructionAndADivideError) {
  auto invalid = testing::invalidInstruction;
  EXPECT_EQ(runGuarded(invalid), GuardOutcome::Faulted);
  auto divide = testing::divideByZero;
  EXPECT_EQ(runGuarded(divide), GuardOutcome::Faulted);
  EXPECT_EQ(HVX_CPUTestFPUOps(2.5, 4, 0x3FF), 1);
}

TEST(CpuFaultBackstop, ResetsTheX87StackAfterAFaultInsideAnMmxSequence) {
  uint16_t controlBefore, controlAfter;
  asm volatile("fnstcw %0" : "=m"(controlBefore));
  // Leaves MMX state in use, as a kernel interrupted before its EMMS would.
  auto interrupted = [] { asm volatile("movd %%eax, %%mm0\n\tud2" : : : "mm0"); };
  EXPECT_EQ(runGuarded(interrupted), GuardOutcome::Faulted);
  asm volatile("fnstcw %0" : "=m"(controlAfter));
  EXPECT_EQ(controlAfter, controlBefore);
  // With a full x87 tag word, loads would give NaNs and these would fail.
  EXPECT_EQ(HVX_CPUTestFPUOps(3, 7, 0x3FF), 1);
}

// One scope for many checks, as an export sets it up: every fault in a row is still caught
// (the signal is not left blocked by the jump), good checks between them complete, and the
// caller's signal mask comes back when the scope ends.
TEST(CpuFaultBackstop, OneScopeCatchesEveryFaultOfItsChecks) {
  sigset_t maskBefore, maskAfter;
  pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
  {
    const FaultGuardScope scope;
    for (int round = 0; round < 3; ++round) {
      auto invalid = testing::invalidInstruction;
      EXPECT_EQ(runGuarded(invalid), GuardOutcome::Faulted) << round;
      auto divide = testing::divideByZero;
      EXPECT_EQ(runGuarded(divide), GuardOutcome::Faulted) << round;
      int runs = 0;
      auto fine = [&] { ++runs; };
      EXPECT_EQ(runGuarded(fine), GuardOutcome::Completed);
      EXPECT_EQ(runs, 1);
      // Through the exports inside the same scope: a division by zero reported, then a pass.
      EXPECT_EQ(HVX_CPUTest32BitsMathOps(1, 0, 3, 0x10), 0);
      EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0x20000001);
      EXPECT_EQ(HVX_CPUTest32BitsMathOps(1, 1, 3, 0x10), 1);
    }
  }
  pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
  for (const auto& fault : testing::kProcessorFaults) {
    EXPECT_EQ(sigismember(&maskBefore, fault.signal), sigismember(&maskAfter, fault.signal)) << fault.name;
  }
}

// Each thread lands on its own check: faults on several threads at once, each inside its own
// scope, end only the kernel of the thread that faulted.
TEST(CpuFaultBackstop, ThreadsCatchTheirOwnFaultsAtTheSameTime) {
  constexpr int kThreads = 4, kRounds = 200;
  std::atomic<int> faulted{0}, completed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const FaultGuardScope scope;
      for (int round = 0; round < kRounds; ++round) {
        auto divide = testing::divideByZero;
        auto invalid = testing::invalidInstruction;
        const GuardOutcome outcome = (round + t) % 2 ? runGuarded(divide) : runGuarded(invalid);
        if (outcome == GuardOutcome::Faulted) ++faulted;
        int runs = 0;
        auto fine = [&] { ++runs; };
        if (runGuarded(fine) == GuardOutcome::Completed && runs == 1) ++completed;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faulted.load(), kThreads * kRounds);
  EXPECT_EQ(completed.load(), kThreads * kRounds);
}

// The caller's floating-point units as the library must leave them.
struct FpuControlWords {
  uint16_t x87 = 0;
  uint32_t sse = 0;
  static FpuControlWords now() {
    FpuControlWords words;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(words.x87), "=m"(words.sse));
    return words;
  }
  bool operator==(const FpuControlWords&) const = default;
};

// A caller that unmasked overflow, invalid and divide-by-zero for the stretch of the test.
class UnmaskedCaller {
 public:
  UnmaskedCaller() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kTraps);
  }
  ~UnmaskedCaller() {
    fedisableexcept(kTraps);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

 private:
  static constexpr int kTraps = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;
};

// Operands whose ordinary arithmetic raises a floating-point exception, in the library's own
// expectations and in the kernels: a caller that unmasked them gets the verdict of a caller
// that did not (neither is ended by SIGFPE), with its control words untouched and no
// exception left pending for its next x87 instruction.
TEST(CpuFaultBackstop, ACallerWithFloatingPointExceptionsUnmaskedGetsTheOrdinaryVerdict) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double value1, value2;
    int32_t operations;
    int32_t verdict;  // -1: whatever the masked caller gets
  } const cases[] = {
      {"add that overflows", 1e308, 1e308, 0x001, 1},
      {"multiply that overflows", 1e200, 1e200, 0x008, 1},
      {"divide that overflows", 1e308, 1e-308, 0x020, 1},
      {"square root of -1", -1, 0, 0x200, 1},
      {"infinity minus infinity", kInf, kInf, 0x002, 1},
      {"integer operations of a NaN", kNaN, 2, 0x004 | 0x010 | 0x040, -1},
      {"every operation of huge values", 1e308, -1e308, 0x3FF, -1},
  };
  for (const Case& c : cases) {
    const int32_t masked = HVX_CPUTestFPUOps(c.value1, c.value2, c.operations);
    const int32_t maskedCode = HVX_CPUGetLastErrorCode();
    if (c.verdict >= 0) {
      EXPECT_EQ(masked, c.verdict) << c.what;
    }
    const UnmaskedCaller caller;
    const FpuControlWords before = FpuControlWords::now();
    const int32_t unmasked = HVX_CPUTestFPUOps(c.value1, c.value2, c.operations);
    const FpuControlWords after = FpuControlWords::now();
    asm volatile("fwait");  // traps here if the library left an unmasked x87 exception pending
    EXPECT_EQ(unmasked, masked) << c.what;
    EXPECT_EQ(HVX_CPUGetLastErrorCode(), maskedCode) << c.what;
    EXPECT_EQ(after, before) << c.what;
  }
}

TEST(CpuFaultBackstop, CompletedKernelsRunOnce) {
  int runs = 0;
  auto kernel = [&] { ++runs; };
  EXPECT_EQ(runGuarded(kernel), GuardOutcome::Completed);
  EXPECT_EQ(runs, 1);
}

TEST(CpuLastErrorGetters, GiveSeparateCopiesOfTheDescription) {
  EXPECT_EQ(HVX_CPUTest32BitsMathOps(1, 0, 3, 0x10), 0);
  EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0x20000001);
  char* first = HVX_CPUGetLastErrorDescription();
  char* second = HVX_CPUGetLastErrorDescription();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, "Fatal HVX error");
  EXPECT_STREQ(second, "Fatal HVX error");
  std::free(first);
  std::free(second);
  EXPECT_EQ(cpuLastError().function(), "HVX_CPUTest32BitsMathOps");
  // A later clean call empties code and description; the text is "", never null.
  EXPECT_EQ(HVX_CPUTest32BitsMathOps(1, 1, 3, 0x10), 1);
  EXPECT_EQ(testing::lastErrorDescription(), "");
}

TEST(CpuOtherExports, SixtyFourBitQueriesAndTimingLoops) {
  EXPECT_EQ(HVX_CPUIsWin64(), 1);
  EXPECT_EQ(HVX_CPUSuports64BitsRegisters(), 1);  // every x86_64 processor has long mode
  HVX_CPUTest16BitsRegisters(1, 0);
  EXPECT_EQ(HVX_CPUTest64BitsRegisters(0, 0), 1);
  EXPECT_EQ(HVX_CPUGetLastErrorCode(), 0);  // cleared at entry like the other tests
  EXPECT_EQ(HVXBM_CPU(0, 1, 2), 1);
  EXPECT_EQ(HVXBM_CPU(1000, 0x1234, 0x0500), 1);  // divisions skipped (low byte 0)
  EXPECT_EQ(HVXBM_CPU(1000, -1, -1), 1);          // dividend 127, divisor 0xFF
  EXPECT_EQ(HVXBM_CPU(1000, 0xFF, 0x80), 1);
  EXPECT_EQ(HVXBM_FPU(0, 1, 0), 1);
  EXPECT_EQ(HVXBM_FPU(1000, 1.5f, 0.0f), 1);
  EXPECT_EQ(HVXBM_FPU(1000, 1.5f, 3.0f), 1);
  EXPECT_EQ(HVX_CPUTestFPUOps(1, 3, 0x3FF), 1);  // the x87 stack is balanced after the loops
}

}  // namespace
}  // namespace hvx::cpu
