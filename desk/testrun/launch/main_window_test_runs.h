#pragma once
// The main window's test runs: the Run image of a test page (one run at a time, the run's log
// put into the page afterwards), the Select All image, the network page's read and write boxes,
// and the preparation every run shares (a new engine and a new test window per run).
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desk/main/global_settings.h"
#include "desk/pages/main_window_services.h"
#include "desk/pages/page_host.h"
#include "desk/testrun/launch/remote_starter_link.h"
#include "desk/testrun/run_test_window.h"
#include "testlib/engine/test_main.h"

namespace hvx::desk {

class MainWindowTestRuns {
 public:
  // Shows the run's window modally with its engine and returns the window's HTML log.
  using RunWindow = std::function<std::string(QWidget* owner, const std::shared_ptr<hvxtest::CTestMain>& engine,
                                              const TestRunOptions& options)>;

  struct Services {
    PageHost* host = nullptr;                   // the page pane (required)
    ISettingsStore* settings = nullptr;         // "LastRunTests"
    IMainWindowHandlers* handlers = nullptr;    // the plain message box
    QWidget* owner = nullptr;                   // owner of the test windows
    bool* running = nullptr;                    // the main window's mblnTestRunning; null: a flag of our own
    IRemoteStarterLink* remote = nullptr;       // null: every run is local
    const GlobalSettingsRecord* globals = nullptr;   // null: GlobalSettings()
    TestRunOptions runOptions;                  // the window's options; LogComment is always forwarded
    std::function<void()> openNetcardOptions;   // the Options dialog on its "Netcard tests" tab
    // Null: HVXTest's engine (CTestMain::Create()) and RunTestWindow.
    std::function<std::shared_ptr<hvxtest::CTestMain>()> makeEngine;
    RunWindow runWindow;
  };

  static constexpr const char* kAnotherTestRunning =
      "Another test is running. Please wait for the current test to complete";

  explicit MainWindowTestRuns(Services services);

  // The Run image of the page shown.
  void mimgRunTest_onclick();
  // The Select All image of the page shown.
  void mimgSelectAllTests_onclick();
  // The network page's read and write boxes.
  void mchkNetcardReadTest_onclick();
  void mchkNetcardWriteTest_onclick();

  // A run without the Run image's guard and log copy (the Tests menu): prepares a new engine
  // and window and calls the starter of pageId; the page's test-log area is left as it was.
  // False with the reason when nothing was run; false and no reason on a page without a starter.
  bool StartTests(int32_t pageId, std::string& strError);

  bool mblnTestRunning() const { return *running_; }
  // The engine of the current or last run; kept until the next preparation.
  const std::shared_ptr<hvxtest::CTestMain>& mvaroMainTest() const { return mvaroMainTest_; }
  // The last run's HTML log (mfrmTest.mvarstrLog2HTML): "" until a window of the last
  // preparation has run.
  const std::string& mvarstrLog2HTML() const { return mvarstrLog2HTML_; }

 private:
  void prepareRun();
  void showTestWindow();

  Services services_;
  bool ownRunning_ = false;
  bool* running_;
  std::shared_ptr<hvxtest::CTestMain> mvaroMainTest_;
  std::string mvarstrLog2HTML_;
};

}  // namespace hvx::desk
