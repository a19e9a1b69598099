#pragma once
// CProcessor: the processor tester. Test runs one standard kind over the chosen cores and
// passes with progress, pause and abort, and traps its own errors; the twelve single-value
// tests run one check per core for the manual processor tests and let run-time errors through
// to the caller. Every run pins the process to one core at a time through HalvexCPU and puts
// the saved affinity back at each of its ends.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/export.h"
#include "testlib/testers/api/processor.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"
#include "testlib/testers/processor/standard_kinds.h"

namespace hvxtest {

class CoreAffinity;

// The cause of a failed kernel, in words: the processor computed something else.
HVX_EXPORT std::string WrongResultText(int32_t core);

class HVX_EXPORT CProcessor : public IProcessor, public TesterContract {
 public:
  CProcessor() : TesterContract("CProcessor") {}

  bool Test(int32_t lngTestType, int32_t lngCPURepeatTestsNo, int32_t lCores,
            std::vector<uint8_t>& CoreMask) override;

  bool Test16BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) override;
  bool Test32BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) override;
  bool Test64BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) override;
  bool Test16BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                     int32_t lCores) override;
  bool Test32BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                     int32_t lCores) override;
  bool Test16BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                      int32_t lCores) override;
  bool Test32BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                      int32_t lCores) override;
  bool TestMMXOperations(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                         int32_t lCores) override;
  bool TestSSSE3Operations(int32_t lValue1, int32_t lValue2, int32_t lOperation, int32_t lCores) override;
  bool TestMMXReg(int32_t lValue, int32_t lRegister, int32_t lCores) override;
  bool TestFPUOperations(double dblValue1, double dblValue2, int32_t lOperations, int32_t lCores) override;
  int32_t TestStringOps(std::string& strValue1, std::string& strValue2, int32_t lngOperations,
                        int32_t lCores) override;

 private:
  // What a single-value test does on one core: its parameters text, its failure tail and
  // the library call (non-zero: the core passed).
  struct SingleCheck {
    std::string name;
    std::string parameters;
    std::string failureTail;
    std::function<PassOutcome()> call;
  };
  // The run shared by the single-value tests. True when every core passed.
  bool RunSingleValueTest(const SingleCheck& check, int32_t lCores);
  bool RunSingleValueCores(const SingleCheck& check, int32_t lCores, CoreAffinity& affinity);
  // Test's check every 100th pass: abort, message pump, pause wait. True when aborted.
  bool CheckPauseAbortAtStep();
  // Test's error end: status with an empty name, and the affinity put back.
  bool TakeTestErrorEnd(const std::string& name, const hvx::ErrorInfo& error, CoreAffinity& affinity);
};

// Installs CProcessor as the factory's processor tester. Done for the process-wide factory
// when the library loads; tests call it again after resetting a factory.
HVX_EXPORT void InstallProcessorTester(TesterFactory& factory);

}  // namespace hvxtest
