#pragma once
// What the test window drives: the engine of one run. The window runs it, pauses, resumes and
// aborts it; the engine's events reach the window through a TestWindowEvents sink.
#include <QPointer>
#include <memory>

#include "testlib/engine/test_main.h"
#include "testlib/engine/test_main_events.h"

namespace hvx::desk {

class frmTest;

class ITestEngine {
 public:
  virtual ~ITestEngine() = default;
  // Runs the queued tests; returns when every one of them has ended.
  virtual bool ExecuteTests() = 0;
  virtual void PauseTests() = 0;
  virtual void ResumeTests() = 0;
  virtual void AbortTests() = 0;
  // The sink that receives the run's events (null: none).
  virtual void EventSink(hvxtest::ITestMainEvents* sink) = 0;
};

// The engine of HVXTest as the window's engine.
std::shared_ptr<ITestEngine> testMainEngine(std::shared_ptr<hvxtest::CTestMain> engine);

// The starter's forwarding of the engine's events to its test window: TestStatusInformation,
// TestCompletion and TestsOverallProgress (to SetOverallProgress) always, LogComment only for
// the main window's runs. Events that arrive when the window is gone are dropped.
class TestWindowEvents final : public hvxtest::ITestMainEvents {
 public:
  TestWindowEvents(frmTest* window, bool forwardLogComment);
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                             int32_t Percent) override;
  void TestCompletion(std::string& Name, int32_t result) override;
  void LogComment(std::string& Name) override;
  void TestsOverallProgress(int32_t lngValue) override;

 private:
  QPointer<frmTest> window_;
  bool forwardLogComment_;
};

}  // namespace hvx::desk
