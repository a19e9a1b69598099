#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The processor tester as the engine drives it. Test runs one standard kind over the chosen
// cores and traps its own errors; the single-value tests let run-time errors through to
// the caller. The engine ignores every result.
class IProcessor : public virtual ITesterContract {
 public:
  virtual bool Test(int32_t lngTestType, int32_t lngCPURepeatTestsNo, int32_t lCores,
                    std::vector<uint8_t>& CoreMask) = 0;

  virtual bool Test16BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) = 0;
  virtual bool Test32BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) = 0;
  virtual bool Test64BitReg(int32_t lValue, int32_t lRegister, int32_t lCores) = 0;
  virtual bool Test16BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                             int32_t lCores) = 0;
  virtual bool Test32BitMath(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                             int32_t lCores) = 0;
  virtual bool Test16BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                              int32_t lCores) = 0;
  virtual bool Test32BitLogic(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                              int32_t lCores) = 0;
  virtual bool TestMMXOperations(int32_t lValue1, int32_t lValue2, int32_t lRegister, int32_t lOperation,
                                 int32_t lCores) = 0;
  virtual bool TestSSSE3Operations(int32_t lValue1, int32_t lValue2, int32_t lOperation, int32_t lCores) = 0;
  virtual bool TestMMXReg(int32_t lValue, int32_t lRegister, int32_t lCores) = 0;
  virtual bool TestFPUOperations(double dblValue1, double dblValue2, int32_t lOperations, int32_t lCores) = 0;
  // -1 passed, 0 failed.
  virtual int32_t TestStringOps(std::string& strValue1, std::string& strValue2, int32_t lngOperations,
                                int32_t lCores) = 0;
};

}  // namespace hvxtest
