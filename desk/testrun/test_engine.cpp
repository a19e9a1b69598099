/*
 * Adapts CTestMain to ITestEngine by plain forwarding, keeping it alive through a shared_ptr. It
 * also implements the sink that passes each engine event to the test window. The sink holds the
 * window in a QPointer and checks it on every event.
 */
#include "desk/testrun/test_engine.h"

#include "desk/testrun/frm_test.h"

namespace hvx::desk {
namespace {

class TestMainEngine final : public ITestEngine {
 public:
  explicit TestMainEngine(std::shared_ptr<hvxtest::CTestMain> engine) : engine_(std::move(engine)) {}
  bool ExecuteTests() override { return engine_->ExecuteTests(); }
  void PauseTests() override { engine_->PauseTests(); }
  void ResumeTests() override { engine_->ResumeTests(); }
  void AbortTests() override { engine_->AbortTests(); }
  void EventSink(hvxtest::ITestMainEvents* sink) override { engine_->EventSink(sink); }

 private:
  std::shared_ptr<hvxtest::CTestMain> engine_;
};

}  // namespace

std::shared_ptr<ITestEngine> testMainEngine(std::shared_ptr<hvxtest::CTestMain> engine) {
  // A null engine yields a null ITestEngine rather than a wrapper that would dereference null.
  if (!engine) return nullptr;
  return std::make_shared<TestMainEngine>(std::move(engine));
}

// The QPointer turns null once the window is destroyed, which is how later events get dropped.
TestWindowEvents::TestWindowEvents(frmTest* window, bool forwardLogComment)
    : window_(window), forwardLogComment_(forwardLogComment) {}

void TestWindowEvents::TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                             int32_t Percent) {
  if (window_) window_->TestStatusInformation(Name, Parameters, Log, Percent);
}

void TestWindowEvents::TestCompletion(std::string& Name, int32_t result) {
  if (window_) window_->TestCompletion(Name, result);
}

void TestWindowEvents::LogComment(std::string& Name) {
  // Comments reach the window only when forwardLogComment_ was set for this run.
  if (window_ && forwardLogComment_) window_->LogComment(Name);
}

void TestWindowEvents::TestsOverallProgress(int32_t lngValue) {
  // The engine's overall-progress event goes to SetOverallProgress.
  if (window_) window_->SetOverallProgress(lngValue);
}

}  // namespace hvx::desk
