#include "desk/testrun/launch/main_window_test_runs.h"

#include "desk/pages/test_page_controls.h"
#include "desk/testrun/launch/page_starters.h"
#include "runtime/error.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

// Clears the run-in-progress flag on every way out of a run.
class RunningGuard {
 public:
  explicit RunningGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningGuard() { flag_ = false; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

MainWindowTestRuns::MainWindowTestRuns(Services services)
    : services_(std::move(services)), running_(services_.running ? services_.running : &ownRunning_) {
  services_.runOptions.forwardLogComment = true;
}

void MainWindowTestRuns::prepareRun() {
  // The last run's engine goes; its window is already gone (deleted once its run unwound).
  mvaroMainTest_.reset();
  mvarstrLog2HTML_.clear();
  mvaroMainTest_ = services_.makeEngine ? services_.makeEngine() : hvxtest::CTestMain::Create();
  if (!mvaroMainTest_) throw RuntimeError(91, "Object variable or With block variable not set");
}

void MainWindowTestRuns::showTestWindow() {
  const RunWindow& run = services_.runWindow;
  mvarstrLog2HTML_ = run ? run(services_.owner, mvaroMainTest_, services_.runOptions)
                         : RunTestWindow(services_.owner, mvaroMainTest_, services_.runOptions);
}

bool MainWindowTestRuns::StartTests(int32_t pageId, std::string& strError) {
  try {
    prepareRun();
  } catch (...) {
    // No engine (the test library could not be loaded): nothing is run.
    mvaroMainTest_.reset();
    strError = currentErrorInfo().description;
    return false;
  }
  if (!HasPageStarter(pageId)) return false;
  std::unique_ptr<ITestBuilder> engine = testMainBuilder(mvaroMainTest_);
  PageHost& host = *services_.host;
  std::shared_ptr<PageDocument> page = host.document();   // kept alive for the whole starter
  StarterContext context;
  context.page = page.get();
  context.lngCores = host.lngCores();
  context.settings = services_.settings;
  context.engine = engine.get();
  context.remote = services_.remote;
  context.globals = services_.globals;
  context.openNetcardOptions = services_.openNetcardOptions;
  context.showTestWindow = [this] { showTestWindow(); };
  return StartPageTests(pageId, context, strError);
}

void MainWindowTestRuns::mimgRunTest_onclick() {
  auto message = [this](const std::string& text) {
    if (services_.handlers) services_.handlers->ShowMessage(text);
  };
  if (*running_) {
    // The run in progress carries on.
    message(kAnotherTestRunning);
    return;
  }
  {
    RunningGuard guard(*running_);
    std::string strError;
    if (!StartTests(services_.host->mlngPageID(), strError) && !strError.empty()) message(strError);
  }
  // After a run the window's log; when no window was shown the area is emptied. Runs from the
  // Tests menu leave the area as it was.
  services_.host->SetTestLogHTML(mvarstrLog2HTML_);
}

void MainWindowTestRuns::mimgSelectAllTests_onclick() {
  const int32_t pageId = services_.host->mlngPageID();
  const auto& boxes = services_.host->TestBoxes(testPageKindOf(pageId));
  SelectAllTests(pageId, boxes);
  services_.host->SetSelectAllStatus(SelectAllStatus(boxes));
}

void MainWindowTestRuns::mchkNetcardReadTest_onclick() {
  const auto& boxes = services_.host->TestBoxes(TestPageKind::kNetwork);
  if (boxes.size() < 2) return;
  NetcardReadBoxClicked(boxes[1], services_.globals ? *services_.globals : GlobalSettings(),
                        services_.openNetcardOptions);
}

void MainWindowTestRuns::mchkNetcardWriteTest_onclick() {
  const auto& boxes = services_.host->TestBoxes(TestPageKind::kNetwork);
  if (boxes.size() < 3) return;
  NetcardWriteBoxClicked(boxes[2], services_.globals ? *services_.globals : GlobalSettings(),
                         services_.openNetcardOptions);
}

}  // namespace hvx::desk
