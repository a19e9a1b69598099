// Processor tests: the standard and manual builders and the runner TestCPU.
#include <array>

#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"

namespace hvxtest {

namespace {

// One table row per processor test: the standard flag, the manual flag and the shared display
// name. TestCPU walks the rows in table order for the standard part.
struct CpuKind {
  int32_t standardFlag;
  int32_t manualFlag;
  const char* name;
};

// Both flags of a kind give the queued test the same name.
constexpr std::array<CpuKind, 12> kCpuKinds{{
    {TEST_CPU_16BITSREGISTERS, TEST_CPU_16BITSREGISTERS_MANUAL, "Processor Test - 16 bits registers"},
    {TEST_CPU_32BITSREGISTERS, TEST_CPU_32BITSREGISTERS_MANUAL, "Processor Test - 32 bits registers"},
    {TEST_CPU_16BITSARITHOPS, TEST_CPU_16BITSARITHOPS_MANUAL, "Processor Test - 16 bits arithmetical operations"},
    {TEST_CPU_32BITSARITHOPS, TEST_CPU_32BITSARITHOPS_MANUAL, "Processor Test - 32 bits arithmetical operations"},
    {TEST_CPU_STRINGOPS, TEST_CPU_STRINGOPS_MANUAL, "Processor Test - Strings operations"},
    {TEST_CPU_16BITSLOGICALOPS, TEST_CPU_16BITSLOGICALOPS_MANUAL, "Processor Test - 16 bits logical operations"},
    {TEST_CPU_32BITSLOGICALOPS, TEST_CPU_32BITSLOGICALOPS_MANUAL, "Processor Test - 32 bits logical operations"},
    {TEST_CPU_FLOATOPS, TEST_CPU_FLOATOPS_MANUAL, "Processor Test - Floating point operations"},
    {TEST_CPU_MMXREGISTERS, TEST_CPU_MMXREGISTERS_MANUAL, "Processor Test - MMX registers"},
    {TEST_CPU_MMXOPS, TEST_CPU_MMXOPS_MANUAL, "Processor Test - MMX operations"},
    {TEST_CPU_64BITSREGISTERS, TEST_CPU_64BITSREGISTERS_MANUAL, "Processor Test - 64 bits registers"},
    {TEST_CPU_SSSE3OPS, TEST_CPU_SSSE3OPS_MANUAL, "Processor Test - SSSE3 operations"},
}};

// Linear search by the standard flag. A code matching no row, such as one holding two flags at
// once, gets an empty name.
std::string StandardCpuName(int32_t code) {
  for (const auto& kind : kCpuKinds)
    if (kind.standardFlag == code) return kind.name;
  return "";
}

// The same search by the manual flag, with the same empty result when nothing matches.
std::string ManualCpuName(int32_t code) {
  for (const auto& kind : kCpuKinds)
    if (kind.manualFlag == code) return kind.name;
  return "";
}

}  // namespace

// ID is ignored. TestsNo is stored as CPUREPEATTESTSNO, and TestCPU reads it back as the pass
// count of each standard test in the code.
void CTestMain::AddCPUTest(int32_t /*ID*/, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                           const std::vector<uint8_t>& CoresMask) {
  auto test = engine::NewTest(TestCode, "CPU", CT_CPU);
  test->Name(StandardCpuName(TestCode));
  test->CoreMask(CoresMask);
  test->Core(lCores);
  engine::AddParam(*test, "CPUREPEATTESTSNO", Variant(TestsNo));
  queue().Add(test);
}

void CTestMain::AddCPUManualTest(int32_t TestCode, const Variant& TestVal1, const Variant& TestVal2,
                                 int32_t RegMask, int32_t OpMask, int32_t lngCoreCount) {
  auto test = engine::NewTest(TestCode, "CPU", CT_CPU);
  test->Name(ManualCpuName(TestCode));
  engine::AddParam(*test, "TESTVAL1", TestVal1);
  engine::AddParam(*test, "TESTVAL2", TestVal2);
  engine::AddParam(*test, "TESTREG", Variant(RegMask));
  engine::AddParam(*test, "TESTOP", Variant(OpMask));
  // A manual test sets a core count but no core mask.
  test->Core(lngCoreCount);
  queue().Add(test);
}

void CTestMain::TestCPU(CTest& t) {
  RunGuarded("TestCPU", [&] {
    // The processor tester is created on the first run and reused by every later test.
    if (!mvaroProcessor) mvaroProcessor = Bind(testers().CreateProcessor(), standardRelay_, "CProcessor");
    // Hold the tester for the call even if the client ends the run meanwhile.
    std::shared_ptr<IProcessor> cpu = mvaroProcessor;
    // Pending events are handled once before the first tester call.
    pump().processEvents();

    // Every standard flag set in the code gets its own call, in table order, so a code holding
    // several flags runs several tests.
    for (const auto& kind : kCpuKinds) {
      if (!engine::HasFlag(t.Code(), kind.standardFlag)) continue;
      // The pass count is read again for each flag. A value that does not convert throws out of
      // the lambda before the tester is called.
      int32_t passes = engine::Param(t, "CPUREPEATTESTSNO").toLong();
      std::vector<uint8_t> mask = t.CoreMask();
      cpu->Test(kind.standardFlag, passes, t.Core(), mask);
      // Progress is raised after each standard test. The manual calls below raise no progress and
      // handle no events.
      RaiseTestsOverallProgress(OverallProgress());
      pump().processEvents();
    }

    // These lambdas re-read the parameters at each use, so a parameter is read only in the
    // branches that need it.
    auto val1 = [&] { return engine::Param(t, "TESTVAL1"); };
    auto val2 = [&] { return engine::Param(t, "TESTVAL2"); };
    auto reg = [&] { return engine::Param(t, "TESTREG").toLong(); };
    auto op = [&] { return engine::Param(t, "TESTOP").toLong(); };
    const int32_t code = t.Code();
    using engine::HasFlag;

    // The manual part: one call per manual flag, in this fixed order.
    if (HasFlag(code, TEST_CPU_16BITSREGISTERS_MANUAL)) {
      // Both values are converted before the call, so a conversion error stops the run before the
      // tester is reached.
      int32_t v = val1().toLong(), r = reg();
      cpu->Test16BitReg(v, r, t.Core());
    }
    if (HasFlag(code, TEST_CPU_32BITSREGISTERS_MANUAL)) {
      int32_t v = val1().toLong(), r = reg();
      cpu->Test32BitReg(v, r, t.Core());
    }
    if (HasFlag(code, TEST_CPU_64BITSREGISTERS_MANUAL)) {
      int32_t v = val1().toLong(), r = reg();
      cpu->Test64BitReg(v, r, t.Core());
    }
    if (HasFlag(code, TEST_CPU_16BITSARITHOPS_MANUAL)) {
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), r = reg(), o = op();
      cpu->Test16BitMath(v1, v2, r, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_32BITSARITHOPS_MANUAL)) {
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), r = reg(), o = op();
      cpu->Test32BitMath(v1, v2, r, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_STRINGOPS_MANUAL)) {
      // String operations take text: a value of 5 is passed as "5", and Empty as "".
      std::string s1 = val1().toString(), s2 = val2().toString();
      int32_t o = op();
      cpu->TestStringOps(s1, s2, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_16BITSLOGICALOPS_MANUAL)) {
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), r = reg(), o = op();
      cpu->Test16BitLogic(v1, v2, r, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_32BITSLOGICALOPS_MANUAL)) {
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), r = reg(), o = op();
      cpu->Test32BitLogic(v1, v2, r, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_FLOATOPS_MANUAL)) {
      // Floating-point operands keep their fractions: 1.5 is passed as 1.5, not rounded to a whole
      // number.
      double d1 = val1().toDouble(), d2 = val2().toDouble();
      int32_t o = op();
      cpu->TestFPUOperations(d1, d2, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_MMXREGISTERS_MANUAL)) {
      int32_t v = val1().toLong(), r = reg();
      cpu->TestMMXReg(v, r, t.Core());
    }
    if (HasFlag(code, TEST_CPU_MMXOPS_MANUAL)) {
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), r = reg(), o = op();
      cpu->TestMMXOperations(v1, v2, r, o, t.Core());
    }
    if (HasFlag(code, TEST_CPU_SSSE3OPS_MANUAL)) {
      // The SSSE3 call takes no register mask, so TESTREG is not read here.
      int32_t v1 = val1().toLong(), v2 = val2().toLong(), o = op();
      cpu->TestSSSE3Operations(v1, v2, o, t.Core());
    }
  });
}

}  // namespace hvxtest
