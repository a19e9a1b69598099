/*
 * Shows one test window modally over an engine and returns its HTML log. The window is held by a
 * QPointer, so a deletion during the modal loop is noticed. The event sink is attached only while
 * the loop runs.
 */
#include "desk/testrun/run_test_window.h"

#include <QPointer>

namespace hvx::desk {
namespace {

// Detaches the forwarding sink from the engine on every way out.
class AttachedSink {
 public:
  AttachedSink(ITestEngine* engine, hvxtest::ITestMainEvents* sink) : engine_(engine) {
    if (engine_) engine_->EventSink(sink);
  }
  ~AttachedSink() {
    if (engine_) engine_->EventSink(nullptr);
  }
  AttachedSink(const AttachedSink&) = delete;
  AttachedSink& operator=(const AttachedSink&) = delete;

 private:
  ITestEngine* engine_;
};

}  // namespace

std::string RunTestWindow(QWidget* owner, const std::shared_ptr<ITestEngine>& engine, const TestRunOptions& options) {
  QPointer<frmTest> window = new frmTest(options.window, owner);
  // Closing must not delete the window, because its log is read after exec returns; deleteLater
  // disposes of it instead.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->mvaroMainTest(engine);
  TestWindowEvents forward(window, options.forwardLogComment);
  std::string html;
  {
    // The block ends before deleteLater, so the engine is already detached from `forward` when the
    // window is scheduled for deletion.
    AttachedSink attached(engine.get(), &forward);
    window->exec();
    // A window deleted during exec leaves the QPointer null, and "" is returned.
    if (window) html = window->mvarstrLog2HTML();
  }
  if (window) window->deleteLater();
  return html;
}

std::string RunTestWindow(QWidget* owner, const std::shared_ptr<hvxtest::CTestMain>& engine,
                          const TestRunOptions& options) {
  // A null CTestMain becomes a null ITestEngine, and AttachedSink then attaches nothing.
  return RunTestWindow(owner, testMainEngine(engine), options);
}

}  // namespace hvx::desk
