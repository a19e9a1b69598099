#pragma once
// The run protocol the manual test windows share, one run per click on a window's start
// picture: the previous run's engine is released, a new engine is created, the window's one
// test is queued on it and a new test window runs it modally. The engine's comments are not
// forwarded (the main window alone writes them to the session log).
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
  // computer's, and a manual run, which the link cannot carry, is refused.
  IRemoteStarterLink* remote = nullptr;
  TestRunOptions runOptions;
  // Null: HVXTest's engine and RunTestWindow.
  std::function<std::shared_ptr<hvxtest::CTestMain>()> makeEngine;
  EngineRunWindow runWindow;
};

class ManualRun {
 public:
  static constexpr const char* kNotOnTestedComputer =
      "Manual tests cannot be sent to the tested computer. Close the connection to run them on this computer.";

  explicit ManualRun(ManualWindowServices services) : services_(std::move(services)) {}

  // Steps 1 to 5: queue(engine) may queue nothing; its run-time error ends the run before a
  // window is shown (shown in an error box under module/procedure).
  void run(QWidget* owner, const std::function<void(hvxtest::CTestMain&)>& queue, const char* module,
           const char* procedure);

  const std::shared_ptr<hvxtest::CTestMain>& mvaroMainTest() const { return mvaroMainTest_; }
  const ManualWindowServices& services() const { return services_; }

 private:
  ManualWindowServices services_;
  std::shared_ptr<hvxtest::CTestMain> mvaroMainTest_;
};

}  // namespace hvx::desk
