#pragma once
// The monitor tester: one pure colour over the whole screen for a given time, so the person
// at the machine can look for dead or stuck pixels.
#include <cstdint>
#include <string>

#include "runtime/export.h"
#include "testlib/testers/api/monitor.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

class HVX_EXPORT CMonitor : public IMonitor, public TesterContract {
 public:
  CMonitor();
  ~CMonitor() override;

  // Clears the recorded error; True. Nothing is probed.
  bool GetInfo();
  // The shared full-screen colour routine: 1 passed, 0 failed (screen::VideoMemoryTest).
  int32_t VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage = "",
                          const std::string& strTitle = "");
  // Shows lngColor over the whole screen for lngSleep milliseconds: status 0, status 0 with
  // "Testing value: <colour>", then status 100 and TestCompletion (TESTRES_OK, or
  // TESTRES_ABORTED after an abort). A colour that does not hold ends in TESTRES_ERROR under
  // the label "TestMonitor", the result False.
  bool TestMemory(int32_t lngColor, std::string& strName, int32_t lngSleep) override;
};

// Puts the monitor tester's maker into a factory (done for the process-wide factory when the
// library loads; tests call it again after a reset).
HVX_EXPORT void InstallMonitorTester(TesterFactory& factory);

}  // namespace hvxtest
