#pragma once
// The run protocol the manual test windows share, one run per click on a window's start
// picture: the previous run's engine is released, a new engine is created, the window's one
// test is queued on it (or, while the remote link is up, sent to the tested computer in a test
// request) and a new test window runs it modally. The engine's comments are not forwarded (the
// main window alone writes them to the session log).
#include <QWidget>
#include <functional>
#include <memory>

#include "desk/pages/main_window_services.h"
#include "desk/testrun/launch/remote_starter_link.h"
#include "desk/testrun/run_test_window.h"
#include "testlib/engine/test_main.h"

namespace hvx::desk {

struct ManualWindowServices {
  IHardwareFacade* hardware = nullptr;   // cores (processor window), drives (drive window)
  // Remote mode (null: local only). While its link is up the facts above are the tested
  // computer's, and a run goes there as a test request; a test the request has no record for
  // is refused. runOptions.window.remote lets the test window follow a run there.
  IRemoteStarterLink* remote = nullptr;
  TestRunOptions runOptions;
  // Null: HVXTest's engine and RunTestWindow.
  std::function<std::shared_ptr<hvxtest::CTestMain>()> makeEngine;
  EngineRunWindow runWindow;
};

class ManualRun {
 public:
  static constexpr const char* kNotOnTestedComputer =
      "This manual test runs only on this computer: it cannot be sent to the tested computer. "
      "Close the connection to run it here.";

  // Adds the window's one test to a test request for the tested computer.
  using SendQueue = std::function<void(remote_codec::ITestBuilder& request)>;

  explicit ManualRun(ManualWindowServices services) : services_(std::move(services)) {}

  // Steps 1 to 5: queue(engine) may queue nothing; its run-time error ends the run before a
  // window is shown (shown in an error box under module/procedure). While the remote link is
  // up, sendQueue fills a test request instead, which is sent before the window is shown; a
  // window without one (its test has no record in the request) shows kNotOnTestedComputer and
  // runs nothing.
  void run(QWidget* owner, const std::function<void(hvxtest::CTestMain&)>& queue, const char* module,
           const char* procedure, const SendQueue& sendQueue = nullptr);

  const std::shared_ptr<hvxtest::CTestMain>& mvaroMainTest() const { return mvaroMainTest_; }
  const ManualWindowServices& services() const { return services_; }

 private:
  ManualWindowServices services_;
  std::shared_ptr<hvxtest::CTestMain> mvaroMainTest_;
};

}  // namespace hvx::desk
