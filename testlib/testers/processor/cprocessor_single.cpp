// The single-value tests of CProcessor: one check per core, on the first lCores cores, with
// the caller's operands. They raise no progress, poll neither pause nor abort, and let
// run-time errors through to the caller once the affinity is back.
#include <string>

#include "runtime/numeric.h"
#include "testlib/testers/processor/core_affinity.h"
#include "testlib/testers/processor/cprocessor.h"
#include "testlib/testers/processor/halvex_cpu_calls.h"
#include "testlib/testers/processor/test64_verdict.h"

namespace hvxtest {
namespace {

std::string Num(int32_t v) { return std::to_string(v); }
// Doubles go through hvx::CStr rather than std::to_string, whose fixed six decimals would print
// 0.5 as "0.500000".
std::string Num(double v) { return hvx::CStr(v); }

// Any non-zero kernel result, 1 or -1 alike, gives Good and 0 gives Failed; this mapping never
// yields NoCapability.
PassOutcome Verdict(int32_t kernelResult) { return kernelResult != 0 ? PassOutcome::Good : PassOutcome::Failed; }

// One operand: "Testing value: v"; two: "Testing values: a b".
std::string OneValueText(int32_t v) { return "Testing value: " + Num(v); }
// Takes texts that are already formatted: the numeric tests pass their Num results and
// TestStringOps passes its strings as they stand.
template <typename T>
std::string TwoValuesText(const T& a, const T& b) {
  return "Testing values: " + a + " " + b;
}

}  // namespace

// Whatever raises during the run (the library, PinTo or an event handler), the catch puts the
// affinity back without raising again and then rethrows, so the caller sees the first error and
// not a restore failure.
bool CProcessor::RunSingleValueTest(const SingleCheck& check, int32_t lCores) {
  CoreAffinity affinity;
  try {
    return RunSingleValueCores(check, lCores, affinity);
  } catch (...) {
    affinity.RestoreQuietly();
    throw;
  }
}

// Cores are taken in order from 1 to lCores; with lCores of 0 or less no core runs, and the test
// still reports 100 percent and TESTRES_OK.
bool CProcessor::RunSingleValueCores(const SingleCheck& check, int32_t lCores, CoreAffinity& affinity) {
  const std::string& name = check.name;
  affinity.Save();
  RaiseTestStatusInformation(name, "", "", 0);
  for (int32_t i = 0; i < lCores; ++i) {
    const int32_t core = i + 1;
    // The pin comes before the core's status and its check, so the check runs on the core its
    // label names; a refused core raises into RunSingleValueTest's catch.
    affinity.PinTo(core);
    const std::string label = name + " (Core " + std::to_string(core) + ")";
    RaiseTestStatusInformation(label, check.parameters, "", 0);
    // The call may raise, for example when binding fails; nothing here catches it, so the wrapper
    // restores and rethrows.
    const PassOutcome outcome = check.call();
    if (outcome == PassOutcome::Good) continue;
    // Only Test64BitReg's check yields NoCapability; the completion carries the bare name rather
    // than the core label.
    if (outcome == PassOutcome::NoCapability) {
      RaiseTestStatusInformation(
          label, "", name + " aborted. 64 bits registers not supported by CPU or Windows 64 not available", -1);
      RaiseTestCompletion(name, TESTRES_ABORTED);
      affinity.RestoreOrRaise();
      return false;
    }
    // The core failed; later cores are not run.
    RaiseTestStatusInformation(label, "", name + check.failureTail, -1);
    // The error is recorded before the completion so that the last status can carry
    // GetEntireErrorDescription with this core's cause.
    RecordError("Test", {0, WrongResultText(core)});
    RaiseTestCompletion(name, TESTRES_ERROR);
    RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
    // This may still raise after the failure events; the wrapper's catch then tries the restore
    // once more, quietly, and passes that error up.
    affinity.RestoreOrRaise();
    return false;
  }
  affinity.RestoreOrRaise();
  RaiseTestStatusInformation(name, "", "", 100);
  RaiseTestCompletion(name, TESTRES_OK);
  return true;
}

// The operands are captured by value, so each core repeats exactly the same library call.
bool CProcessor::Test16BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) {
  return RunSingleValueTest({"Test 16 bits registers", OneValueText(lValue), " error. " + OneValueText(lValue),
                             [=] { return Verdict(halvex_cpu::Test16BitsRegisters(lValue, lRegister)); }},
                            lCores);
}

bool CProcessor::Test32BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) {
  return RunSingleValueTest({"Test 32 bits registers", OneValueText(lValue), " error. " + OneValueText(lValue),
                             [=] { return Verdict(halvex_cpu::Test32BitsRegisters(lValue, lRegister)); }},
                            lCores);
}

bool CProcessor::TestMMXReg(int32_t lValue, int32_t lRegister, int32_t lCores) {
  return RunSingleValueTest({"Test MMX registers", OneValueText(lValue), " error. " + OneValueText(lValue),
                             [=] { return Verdict(halvex_cpu::TestMMXRegisters(lValue, lRegister)); }},
                            lCores);
}

bool CProcessor::Test64BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) {
  auto check = [=] {
    // Both questions are asked on every core, in this order, read as 16-bit integers.
    const bool cpuHasLongMode = static_cast<int16_t>(halvex_cpu::Suports64BitsRegisters()) != 0;
    // A raw answer of 0x10000 reads as 0 once cut to 16 bits, so it counts as unsupported.
    const bool systemIs64Bit = static_cast<int16_t>(halvex_cpu::IsWin64()) != 0;
    // Either answer zero ends the run on its first core, with TESTRES_ABORTED.
    if (!cpuHasLongMode || !systemIs64Bit) return PassOutcome::NoCapability;
    // The check itself runs once per process; its verdict decides every later core and run.
    Test64BitVerdict& cached = test64BitVerdict();
    // Done is set before the call and cleared again if the call raises, so a thrown error leaves
    // no verdict and the next core or run asks again.
    if (!cached.blnTest64BitDone) {
      cached.blnTest64BitDone = true;
      try {
        cached.blnTest64BitPassed = halvex_cpu::Test64BitsRegisters(lValue, lRegister) != 0;
      } catch (...) {
        cached.blnTest64BitDone = false;  // no verdict was reached
        throw;
      }
    }
    // Every later core gets the cached answer; a cached false makes core 1 fail and ends the run
    // there.
    return cached.blnTest64BitPassed ? PassOutcome::Good : PassOutcome::Failed;
  };
  return RunSingleValueTest({"Test 64 bits registers", OneValueText(lValue), " error. " + OneValueText(lValue), check},
                            lCores);
}

bool CProcessor::Test16BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                               int32_t lCores) {
  // For 7 and -3 the parameters read "Testing values: 7 -3" and the failure tail " error. Testing
  // values: 7 -3".
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest(
      {"Test 16 bits arithmetical operations", values, " error. " + values,
       [=] { return Verdict(halvex_cpu::Test16BitsMathOps(lValue1, lValue2, lRegister, lOperation)); }},
      lCores);
}

bool CProcessor::Test32BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                               int32_t lCores) {
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest(
      {"Test 32 bits arithmetical operations", values, " error. " + values,
       [=] { return Verdict(halvex_cpu::Test32BitsMathOps(lValue1, lValue2, lRegister, lOperation)); }},
      lCores);
}

bool CProcessor::Test16BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                                int32_t lCores) {
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest(
      {"Test 16 bits logical operations", values, " error. " + values,
       [=] { return Verdict(halvex_cpu::Test16BitsLogicalOps(lValue1, lValue2, lRegister, lOperation)); }},
      lCores);
}

bool CProcessor::Test32BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                                int32_t lCores) {
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest(
      {"Test 32 bits logical operations", values, " error. " + values,
       [=] { return Verdict(halvex_cpu::Test32BitsLogicalOps(lValue1, lValue2, lRegister, lOperation)); }},
      lCores);
}

bool CProcessor::TestMMXOperations(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                                   int32_t lCores) {
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest(
      {"Test MMX operations", values, " error. " + values,
       [=] { return Verdict(halvex_cpu::TestMMXOps(lValue1, lValue2, lRegister, lOperation)); }},
      lCores);
}

// Unlike the other two-value checks, the SSSE3 kernel takes no register argument.
bool CProcessor::TestSSSE3Operations(int32_t lValue1, int32_t lValue2, int32_t lOperation, int32_t lCores) {
  const std::string values = TwoValuesText(Num(lValue1), Num(lValue2));
  return RunSingleValueTest({"Test SSSE3 operations", values, " error. " + values,
                             [=] { return Verdict(halvex_cpu::TestSSSE3Ops(lValue1, lValue2, lOperation)); }},
                            lCores);
}

bool CProcessor::TestFPUOperations(double dblValue1, double dblValue2, int32_t lOperations, int32_t lCores) {
  const std::string values = TwoValuesText(Num(dblValue1), Num(dblValue2));
  return RunSingleValueTest({"Test floating point operations", values, " error. " + values,
                             [=] { return Verdict(halvex_cpu::TestFPUOps(dblValue1, dblValue2, lOperations)); }},
                            lCores);
}

int32_t CProcessor::TestStringOps(std::string& strValue1, std::string& strValue2, int32_t lngOperations,
                                  int32_t lCores) {
  // The library reads the text as the bytes this process holds it in; it changes neither
  // string, so the copies come back as they went and the caller's strings are left alone.
  const std::string s1 = strValue1, s2 = strValue2;
  // The lambda below refers to s1 and s2; both live until RunSingleValueTest returns, so their
  // c_str pointers stay valid for every core.
  const std::string values = TwoValuesText(s1, s2);
  const bool passed =
      RunSingleValueTest({"Test string operations", values, " error. " + values,
                          [&] { return Verdict(halvex_cpu::TestStringOps(s1.c_str(), s2.c_str(), lngOperations)); }},
                         lCores);
  // The result is -1 when every core passed and 0 after a failure or a NoCapability end; an error
  // raised by the run passes through instead.
  return passed ? -1 : 0;
}

}  // namespace hvxtest
