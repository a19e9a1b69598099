#pragma once
#include <cstdint>
#include <string>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The monitor tester: one colour over the whole screen for lngSleep milliseconds.
class IMonitor : public virtual ITesterContract {
 public:
  virtual bool TestMemory(int32_t lngColor, std::string& strName, int32_t lngSleep) = 0;
};

}  // namespace hvxtest
