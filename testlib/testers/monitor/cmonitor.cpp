/*
 * Implements the monitor tester by handing colour display and checking to the shared screen
 * routine. TestMemory runs inside the contract's guarded run, which reports status and then ends
 * in failure or normal completion.
 */
#include "testlib/testers/monitor/cmonitor.h"

#include "testlib/testers/monitor/video_memory_test.h"

namespace hvxtest {

CMonitor::CMonitor() : TesterContract("CMonitor") {}

CMonitor::~CMonitor() = default;

bool CMonitor::GetInfo() {
  try {
    ResetErrorInfo();
    return true;
  } catch (...) {
    RecordError(ClassTag() + ".GetInfo", hvx::currentErrorInfo());
    return false;
  }
}

int32_t CMonitor::VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage,
                                  const std::string& strTitle) {
  return screen::VideoMemoryTest(lColor, lngSleep, strMessage, strTitle);
}

bool CMonitor::TestMemory(int32_t lngColor, std::string& strName, int32_t lngSleep) {
  // The copy taken here is the name that the guarded body and its error path report under.
  const std::string name = strName;
  return RunGuarded(name, "TestMonitor", [&] {
    OpenTestLog();
    const std::string value = std::to_string(lngColor);
    RaiseTestStatusInformation(name, "", "", 0);
    RaiseTestStatusInformation(name, "Testing value: " + value, "", 0);
    const screen::ColourOutcome shown = screen::ShowColour(lngColor, lngSleep, "", "");
    if (shown.verdict == 0) {
      ReportFailedUnit(name, name + " error. Testing value: " + value);
      // A verdict of 0 first reports the failed unit, then ends on the error path under the label
      // TestMonitor.
      return TakeErrorPath(name, "TestMonitor", {0, screen::ColourNotHeldText(lngColor)});
    }
    // A colour that was shown but not read back from the screen still passes; a log line gives the
    // reason.
    if (!shown.readBack) RaiseLogComment(screen::NotReadBackLine(name, shown.notCheckedWhy));
    PollPauseAbort();
    return EndNormally(name);
  });
}

}  // namespace hvxtest
