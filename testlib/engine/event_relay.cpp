#include "runtime/numeric.h"
#include "testlib/engine/test_main.h"

namespace hvxtest {

void CTestMain::TesterRelay::TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                                   int32_t Percent) {
  if (auto engine = engine_.lock()) engine->OnTesterStatus(kind_, Name, Parameters, Log, Percent);
}

void CTestMain::TesterRelay::TestCompletion(std::string& Name, int32_t result) {
  if (auto engine = engine_.lock()) engine->OnTesterCompletion(Name, result);
}

void CTestMain::TesterRelay::LogComment(std::string& Name) {
  if (auto engine = engine_.lock()) engine->OnTesterComment(Name);
}

// Status rule: a tester's progress reaches the client only when it has risen by at least
// MessageSendPercent since the last relayed one (the memory tester's Percent 0 always).
// The closing status (Percent 100) always reaches it once, even after a smaller rise: it
// carries the final figures (a copy's whole byte count), which must not be left at the last
// intermediate ones. An error text (Percent -1) always reaches the client and leaves the
// last relayed percent as it was. The sound tester's start (1000) and end of playback (1100)
// follow as 0 and 100.
void CTestMain::OnTesterStatus(RelayKind kind, std::string& Name, std::string& Parameters, std::string& Log,
                               int32_t Percent) {
  auto keepAlive = shared_from_this();
  if (Percent == -1) {
    RaiseTestStatusInformation(Name, Parameters, Log, Percent);
  } else {
    const bool memoryOpening = kind == RelayKind::Memory && Percent == 0;
    const bool closing = Percent == 100 && mvarlngLastPercent < 100;
    if (memoryOpening || closing || hvx::sub32(Percent, mvarlngLastPercent) >= mvarlngMessageSendPercent) {
      mvarlngLastPercent = Percent;
      RaiseTestStatusInformation(Name, Parameters, Log, Percent);
    }
  }
  if (kind == RelayKind::Sound) {
    if (Percent == 1000) {
      mvarlngLastPercent = 0;
      RaiseTestStatusInformation(Name, Parameters, Log, 0);
    } else if (Percent == 1100) {
      mvarlngLastPercent = 100;
      RaiseTestStatusInformation(Name, Parameters, Log, 100);
    }
  }
}

// Completion rule: the tester's verdict becomes the running test's result. One queued test
// may run several tester methods (a memory test with several pattern flags), and a failing
// tester may complete a test twice; an error already reported is kept, so neither a later
// pass nor a later abort turns a failed test into a passed or merely aborted one.
void CTestMain::OnTesterCompletion(std::string& Name, int32_t result) {
  auto keepAlive = shared_from_this();
  if (mvaroCurrentTest) {
    const bool keepError =
        mvaroCurrentTest->result() == TESTRES_ERROR && (result == TESTRES_OK || result == TESTRES_ABORTED);
    if (!keepError) mvaroCurrentTest->result(static_cast<EnumTestResult>(result));
  }
  mvarlngLastPercent = 0;
  RaiseTestCompletion(Name, result);
}

void CTestMain::OnTesterComment(std::string& Name) {
  auto keepAlive = shared_from_this();
  RaiseLogComment(Name);
}

// The client's handlers may release the engine; the caller of each Raise… holds it alive.
void CTestMain::RaiseTestStatusInformation(std::string Name, std::string Parameters, std::string Log,
                                           int32_t Percent) {
  if (sink_) sink_->TestStatusInformation(Name, Parameters, Log, Percent);
}

void CTestMain::RaiseTestCompletion(std::string Name, int32_t result) {
  if (sink_) sink_->TestCompletion(Name, result);
}

void CTestMain::RaiseLogComment(std::string Name) {
  if (sink_) sink_->LogComment(Name);
}

void CTestMain::RaiseTestsOverallProgress(int32_t lngValue) {
  if (sink_) sink_->TestsOverallProgress(lngValue);
}

}  // namespace hvxtest
