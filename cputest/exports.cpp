// The flat exports: argument checks, the operand checks that stand in for the processor's
// exceptions, the order in which operations run, and the last error.
#include "cputest/halvex_cpu.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>

#include "cputest/affinity.h"
#include "cputest/cpu_features.h"
#include "cputest/cpu_last_error.h"
#include "cputest/fault_guard.h"
#include "cputest/fpu_kernels.h"
#include "cputest/integer_kernels.h"
#include "cputest/mmx_kernels.h"
#include "cputest/ssse3_kernels.h"
#include "cputest/string_kernels.h"
#include "cputest/timing_loops.h"
#include "cputest/wide_register_kernels.h"

namespace hvx::cpu {

namespace {

enum class Verdict { Pass, Mismatch, WrongParameter, Fatal };

// Runs one kernel check under the fault backstop: Pass / Mismatch, or Fatal when it faulted.
template <class Check>
Verdict guardedCheck(Check check) {
  bool agrees = false;
  auto kernel = [&] { agrees = check(); };
  if (runGuarded(kernel) == GuardOutcome::Faulted) return Verdict::Fatal;
  return agrees ? Verdict::Pass : Verdict::Mismatch;
}

// The contract every test export but the SSSE3 one follows: the code and description are
// cleared at entry (the failing function's name stays for diagnosis), a refusal or a fault is
// recorded under the export's own name, and nothing escapes as an exception. The whole body,
// argument checks and expected values included, runs in a guarded stretch of its own, so a
// processor exception anywhere in it ends the call as a fault; the checks nest inside it. The
// body must not own objects with destructors (it holds views and numbers only).
template <class Body>
int32_t runTestExport(const char* exportName, Body body) {
  // The fault handlers and the library's floating-point state once for the whole call.
  const FaultGuardScope guard;
  Verdict verdict = Verdict::Fatal;
  auto whole = [&] {
    try {
      verdict = body();
    } catch (...) {
      verdict = Verdict::Fatal;
    }
  };
  try {
    clearCpuLastError();
    if (runGuarded(whole) == GuardOutcome::Faulted) verdict = Verdict::Fatal;
  } catch (...) {
    verdict = Verdict::Fatal;
  }
  try {
    switch (verdict) {
      case Verdict::Pass: return 1;
      case Verdict::Mismatch: return 0;
      case Verdict::WrongParameter: recordCpuLastError(kHvxWrongParameter, exportName); return 0;
      case Verdict::Fatal: recordCpuLastError(kHvxFatalError, exportName); return 0;
    }
  } catch (...) {
  }
  return 0;
}

constexpr int32_t kRegisterBits[] = {1, 2, 4, 8};

Verdict testRegisters(Width width, int32_t value, int32_t mask) {
  if ((mask & 0xF) == 0) return Verdict::WrongParameter;
  const uint32_t v = static_cast<uint32_t>(value);
  // All four registers whatever bits are set.
  for (int32_t bit : kRegisterBits) {
    const uint32_t expected = expectedRegister(width, v);
    const Verdict verdict = guardedCheck([&] { return registerKernelAgrees(width, bit, v, expected); });
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

Verdict testMath(Width width, int32_t value1, int32_t value2, int32_t code, int32_t operations) {
  const uint32_t v1 = static_cast<uint32_t>(value1);
  for (int bit = 0; bit <= static_cast<int>(MathOp::Shl); ++bit) {
    if (!(operations & (1 << bit))) continue;
    const MathOp op = static_cast<MathOp>(bit);
    int32_t kernelCode = code;
    if (op == MathOp::Inc || op == MathOp::Dec) {
      kernelCode = lowestRegisterBit(code);
      if (kernelCode == 0) return Verdict::WrongParameter;
    } else if (!hasMathKernel(op, code)) {
      return Verdict::WrongParameter;
    }
    uint32_t v2 = static_cast<uint32_t>(value2);
    if (op == MathOp::Shr || op == MathOp::Shl) v2 = clampShiftCount(width, v2);
    // A divide error is caught here, before the instruction could raise it.
    if (mathWouldFault(width, op, v1, v2)) return Verdict::Fatal;
    const RegResult expected = expectedMath(width, op, v1, v2);
    const Verdict verdict = guardedCheck([&] { return mathKernelAgrees(width, op, kernelCode, v1, v2, expected); });
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

Verdict runLogic(Width width, LogicOp op, int32_t code, uint32_t v1, uint32_t v2) {
  const RegResult expected = expectedLogic(width, op, v1, v2);
  return guardedCheck([&] { return logicKernelAgrees(width, op, code, v1, v2, expected); });
}

Verdict testLogic(Width width, int32_t value1, int32_t value2, int32_t code, int32_t operations) {
  const uint32_t v1 = static_cast<uint32_t>(value1), v2 = static_cast<uint32_t>(value2);
  for (int bit = 0; bit <= static_cast<int>(LogicOp::Not); ++bit) {
    if (!(operations & (1 << bit))) continue;
    const LogicOp op = static_cast<LogicOp>(bit);
    if (op != LogicOp::Not) {
      if (!hasLogicKernel(op, code)) return Verdict::WrongParameter;
      const Verdict verdict = runLogic(width, op, code, v1, v2);
      if (verdict != Verdict::Pass) return verdict;
    } else if (width == Width::W16) {
      // Every register whose bit is set; none set runs nothing.
      for (int32_t reg : kRegisterBits) {
        if (!(code & reg)) continue;
        const Verdict verdict = runLogic(width, op, reg, v1, v2);
        if (verdict != Verdict::Pass) return verdict;
      }
    } else {
      const int32_t reg = lowestRegisterBit(code);
      if (reg == 0) return Verdict::WrongParameter;
      const Verdict verdict = runLogic(width, op, reg, v1, v2);
      if (verdict != Verdict::Pass) return verdict;
    }
  }
  return Verdict::Pass;
}

Verdict testMmxRegisters(int32_t value, int32_t mask) {
  if ((mask & 0xFF) == 0) return Verdict::WrongParameter;
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 8; ++i) {
    if (!(mask & (1 << i))) continue;
    if (!cpuFeatures().mmx) return Verdict::Fatal;  // the instruction would be invalid here
    const Verdict verdict = guardedCheck([&] { return mmxRegisterAgrees(i, v, v); });
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

Verdict testMmxOps(int32_t value1, int32_t value2, int32_t code, int32_t operations) {
  const uint32_t v1 = static_cast<uint32_t>(value1), v2 = static_cast<uint32_t>(value2);
  for (int bit = 0; bit <= static_cast<int>(MmxOp::Psrlw); ++bit) {
    if (!(operations & (1 << bit))) continue;
    if (!isMmxPairCode(code)) return Verdict::WrongParameter;
    if (!cpuFeatures().mmx) return Verdict::Fatal;
    const MmxOp op = static_cast<MmxOp>(bit);
    const uint32_t expected = expectedMmx(op, v1, v2);
    const Verdict verdict = guardedCheck([&] { return mmxKernelAgrees(op, code, v1, v2, expected); });
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

Verdict runFpuOperation(FpuOp op, double d1, double d2) {
  switch (op) {
    case FpuOp::Fadd:
    case FpuOp::Fsub:
    case FpuOp::Fmul:
    case FpuOp::Fdiv: {
      if (op == FpuOp::Fdiv && d2 == 0.0) return Verdict::Mismatch;  // not executed, not an error
      const FpExpectation expected = expectedX87Binary(op, d1, d2);
      return guardedCheck([&] { return expected.accepts(runX87Binary(op, d1, d2)); });
    }
    case FpuOp::Fisub:
    case FpuOp::Fimul: {
      const int32_t i1 = truncateToInt32(d1), i2 = truncateToInt32(d2);
      const int32_t expected = expectedX87Integer(op, i1, i2);
      return guardedCheck([&] { return runX87Integer(op, i1, i2) == expected; });
    }
    case FpuOp::Fidiv: {
      const int32_t i1 = truncateToInt32(d1), i2 = truncateToInt32(d2);
      if (fidivWouldFault(i1, i2)) return Verdict::Fatal;
      const FidivPlan plan = planFidiv(i1, i2);
      if (!plan.execute) return Verdict::Pass;
      return guardedCheck([&] { return runX87Integer(FpuOp::Fidiv, i1, plan.divisor) == plan.expected; });
    }
    case FpuOp::Fabs:
    case FpuOp::Fchs:
    case FpuOp::Fsqrt: {
      // The root is taken of the value's magnitude.
      const double operand = op == FpuOp::Fsqrt ? fromBits(bitsOf(d1) & ~0x8000000000000000ull) : d1;
      const FpExpectation expected = expectedX87Unary(op, operand);
      return guardedCheck([&] { return expected.accepts(runX87Unary(op, operand)); });
    }
  }
  return Verdict::Mismatch;
}

Verdict testFpu(double d1, double d2, int32_t operations) {
  for (int bit = 0; bit <= static_cast<int>(FpuOp::Fsqrt); ++bit) {
    if (!(operations & (1 << bit))) continue;
    const Verdict verdict = runFpuOperation(static_cast<FpuOp>(bit), d1, d2);
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

Verdict testStrings(const char* string1, const char* string2, int32_t operations) {
  // A null pointer is how an empty string often arrives from a caller. The lengths are measured
  // by the library's own instructions, so a pointer that cannot be read faults where the guard
  // takes it.
  const std::string_view s1 = string1 ? std::string_view(string1, callerStringLength(string1)) : std::string_view();
  const std::string_view s2 = string2 ? std::string_view(string2, callerStringLength(string2)) : std::string_view();
  if (s1.empty()) return Verdict::WrongParameter;
  for (int bit = 0; bit <= static_cast<int>(StringOp::Scasb); ++bit) {
    if (!(operations & (1 << bit))) continue;
    const StringOp op = static_cast<StringOp>(bit);
    Verdict verdict;
    switch (op) {
      case StringOp::Cmpsb: {
        const bool expected = expectedCmpsbEqual(s1, s2);
        verdict = guardedCheck([&] { return cmpsbAgrees(s1, s2, expected); });
        break;
      }
      case StringOp::Scasb: {
        if (s2.empty()) return Verdict::WrongParameter;
        const bool expected = expectedScasbFound(s1, s2.front());
        verdict = guardedCheck([&] { return scasbAgrees(s1, s2.front(), expected); });
        break;
      }
      default: verdict = guardedCheck([&] { return copyAgrees(op, s1, s1); }); break;
    }
    if (verdict != Verdict::Pass) return verdict;
  }
  return Verdict::Pass;
}

// Patterns whose halves differ, so a register that kept only 32 bits would fail.
constexpr uint64_t kWidePatterns[] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x8000000000000001ull,
                                      0xFFFFFFFF00000000ull};

}  // namespace
}  // namespace hvx::cpu

using namespace hvx::cpu;

int32_t HVX_CPUTest16BitsRegisters(int32_t value, int32_t registerMask) {
  return runTestExport("HVX_CPUTest16BitsRegisters", [&] { return testRegisters(Width::W16, value, registerMask); });
}

int32_t HVX_CPUTest32BitsRegisters(int32_t value, int32_t registerMask) {
  return runTestExport("HVX_CPUTest32BitsRegisters", [&] { return testRegisters(Width::W32, value, registerMask); });
}

int32_t HVX_CPUTest16BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return runTestExport("HVX_CPUTest16BitsMathOps",
                       [&] { return testMath(Width::W16, value1, value2, registerPair, operations); });
}

int32_t HVX_CPUTest32BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return runTestExport("HVX_CPUTest32BitsMathOps",
                       [&] { return testMath(Width::W32, value1, value2, registerPair, operations); });
}

int32_t HVX_CPUTest16BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return runTestExport("HVX_CPUTest16BitsLogicalOps",
                       [&] { return testLogic(Width::W16, value1, value2, registerPair, operations); });
}

int32_t HVX_CPUTest32BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return runTestExport("HVX_CPUTest32BitsLogicalOps",
                       [&] { return testLogic(Width::W32, value1, value2, registerPair, operations); });
}

int32_t HVX_CPUTestMMXRegisters(int32_t value, int32_t registerMask) {
  return runTestExport("HVX_CPUTestMMXRegisters", [&] { return testMmxRegisters(value, registerMask); });
}

int32_t HVX_CPUTestMMXOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return runTestExport("HVX_CPUTestMMXOps", [&] { return testMmxOps(value1, value2, registerPair, operations); });
}

int32_t HVX_CPUTestStringOps(const char* string1, const char* string2, int32_t operations) {
  return runTestExport("HVX_CPUTestStringOps", [&] { return testStrings(string1, string2, operations); });
}

int32_t HVX_CPUTestFPUOps(double value1, double value2, int32_t operations) {
  return runTestExport("HVX_CPUTestFPUOps", [&] { return testFpu(value1, value2, operations); });
}

int32_t HVX_CPUTest64BitsRegisters(int32_t, int32_t) {
  // Running at all means the system runs 64-bit programs; the check is that the full 64-bit
  // registers hold their values, done here in the process rather than by starting a program.
  return runTestExport("HVX_CPUTest64BitsRegisters", [] {
    for (uint64_t pattern : kWidePatterns) {
      const Verdict verdict = guardedCheck([&] { return wideRegistersAgree(pattern); });
      if (verdict != Verdict::Pass) return verdict;
    }
    return Verdict::Pass;
  });
}

int32_t HVX_CPUTestSSSE3Ops(int32_t value1, int32_t value2, int32_t operations) {
  // No last error here: a mismatch, a processor without SSSE3 and a fault all answer 0.
  const FaultGuardScope guard;
  try {
    const uint32_t v1 = static_cast<uint32_t>(value1), v2 = static_cast<uint32_t>(value2);
    const uint32_t bits = static_cast<uint32_t>(operations);
    if (bits != 0 && !cpuFeatures().ssse3) return 0;
    for (int bit = 0; bit < 32; ++bit) {
      if (!(bits & (1u << bit))) continue;
      const Ssse3Op op = static_cast<Ssse3Op>(bit % kSsse3OpCount);
      const SimdForm form = bit < kSsse3OpCount ? SimdForm::Mmx : SimdForm::Xmm;
      const SimdValue expected = expectedSsse3(op, form, v1, v2);
      if (guardedCheck([&] { return ssse3KernelAgrees(op, form, v1, v2, expected); }) != Verdict::Pass) return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t HVX_CPUGetLastErrorCode() {
  try {
    return cpuLastErrorCode();
  } catch (...) {
    return 0;  // the lock could not be taken
  }
}

char* HVX_CPUGetLastErrorDescription() {
  try {
    return hvx::newAutomationString(cpuLastErrorDescription());
  } catch (...) {
    return nullptr;  // out of memory: nothing can be handed out
  }
}

namespace {

// A timing loop runs `count` times; a negative count is refused as a wrong parameter rather
// than read as some four thousand million rounds.
bool timingCountAccepted(int32_t count, const char* exportName) {
  if (count >= 0) return true;
  try {
    recordCpuLastError(hvx::kHvxWrongParameter, exportName);
  } catch (...) {
  }
  return false;
}

}  // namespace

int32_t HVXBM_CPU(int32_t count, int32_t a, int32_t b) {
  if (!timingCountAccepted(count, "HVXBM_CPU")) return 0;
  runIntegerTimingLoop(static_cast<uint32_t>(count), static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  return 1;
}

int32_t HVXBM_FPU(int32_t count, float a, float b) {
  if (!timingCountAccepted(count, "HVXBM_FPU")) return 0;
  runFpuTimingLoop(static_cast<uint32_t>(count), a, b);
  return 1;
}

int32_t HVX_CPUSuports64BitsRegisters() { return cpuFeatures().longMode ? 1 : 0; }

int32_t HVX_CPUIsWin64() {
  // This library is x86_64 code: it can only be running on a 64-bit operating system.
  static_assert(sizeof(void*) == 8, "the library is built for a 64-bit system");
  return 1;
}

int32_t HVX_CPUSetCore(int32_t core) {
  try {
    return liveAffinityKeeper().pinToCore(core) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t HVX_CPURestoreSystemAffinity(int32_t affinityHandle) {
  try {
    return liveAffinityKeeper().restore(affinityHandle) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t HVX_CPUGetCurrentState() {
  try {
    return liveAffinityKeeper().saveCurrent();
  } catch (...) {
    return 0;
  }
}
