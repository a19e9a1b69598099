// The main window's Run image: one run at a time, a new engine per run, the starter's refusal
// in a plain box, the run-in-progress flag cleared on every way out, and the window's log put
// into the page (not by the Tests menu's runs). The test window itself is replaced by a
// scripted one here.
#include <gtest/gtest.h>

#include "desk/testrun/launch/main_window_test_runs.h"
#include "desk/testrun/launch/page_starters.h"
#include "starter_support.h"

namespace hvx::desk {
namespace {

using testing::Pane;
using testing::RecordingSettings;

class RunProtocol : public ::testing::Test {
 protected:
  RunProtocol() {
    MainWindowTestRuns::Services services;
    services.host = &pane_.host;
    services.settings = &settings_;
    services.handlers = &pane_.handlers;
    services.running = &mblnTestRunning_;
    services.globals = &globals_;
    services.openNetcardOptions = [this] { ++optionsShown_; };
    services.makeEngine = [this] {
      if (engineError_) throw RuntimeError(engineError_, "File not found: libHVXTest.so");
      return hvxtest::CTestMain::Create();
    };
    services.runWindow = [this](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine,
                                const TestRunOptions& options) -> std::string {
      ++windowShows_;
      EXPECT_TRUE(options.forwardLogComment);
      flagDuringRun_ = mblnTestRunning_;
      engines_.push_back(engine);
      queued_.push_back(engine->Tests()->Count());
      if (duringRun_) duringRun_();
      return "<table><tr><td>run " + std::to_string(windowShows_) + "</td></tr></table>";
    };
    runs_ = std::make_unique<MainWindowTestRuns>(std::move(services));
  }

  std::string testLog() { return pane_.element("divTestLog").innerHTML(); }
  const std::vector<std::string>& messages() { return pane_.handlers.messages; }

  Pane pane_;
  RecordingSettings settings_;
  GlobalSettingsRecord globals_;
  bool mblnTestRunning_ = false;
  int engineError_ = 0;
  int windowShows_ = 0;
  int optionsShown_ = 0;
  bool flagDuringRun_ = false;
  std::vector<std::weak_ptr<hvxtest::CTestMain>> engines_;
  std::vector<int32_t> queued_;
  std::function<void()> duringRun_;
  std::unique_ptr<MainWindowTestRuns> runs_;
};

TEST_F(RunProtocol, ARunQueuesOnAFreshEngineAndPutsTheWindowsLogIntoThePage) {
  pane_.open(202);
  pane_.tick({"chkWalkingOnes", "chkFlood1"});
  runs_->mimgRunTest_onclick();

  EXPECT_EQ(windowShows_, 1);
  EXPECT_TRUE(flagDuringRun_);
  EXPECT_FALSE(mblnTestRunning_);
  EXPECT_EQ(queued_, std::vector<int32_t>{2});
  EXPECT_EQ(runs_->mvaroMainTest()->Tests()->ItemByIdx(2)->Code(), 32);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(testLog(), "<table><tr><td>run 1</td></tr></table>");
  EXPECT_EQ(settings_.values["LastRunTests/chkFlood1"], "True");
  EXPECT_EQ(settings_.values["LastRunTests/chkFlood0"], "False");

  // The next run has an engine of its own; the last one is released, and the log replaced.
  runs_->mimgRunTest_onclick();
  ASSERT_EQ(engines_.size(), 2u);
  EXPECT_TRUE(engines_[0].expired());
  EXPECT_FALSE(engines_[1].expired());
  EXPECT_EQ(queued_, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(testLog(), "<table><tr><td>run 2</td></tr></table>");
}

TEST_F(RunProtocol, ASecondRunClickDuringARunIsRefusedAndTheRunCarriesOn) {
  pane_.open(202);
  pane_.tick({"chkWalkingOnes"});
  duringRun_ = [this] {
    duringRun_ = nullptr;
    runs_->mimgRunTest_onclick();
    EXPECT_TRUE(mblnTestRunning_);
  };
  runs_->mimgRunTest_onclick();
  EXPECT_EQ(windowShows_, 1);
  EXPECT_EQ(messages(), std::vector<std::string>{MainWindowTestRuns::kAnotherTestRunning});
  EXPECT_EQ(std::string(MainWindowTestRuns::kAnotherTestRunning),
            "Another test is running. Please wait for the current test to complete");
  EXPECT_EQ(testLog(), "<table><tr><td>run 1</td></tr></table>");
  EXPECT_FALSE(mblnTestRunning_);
}

TEST_F(RunProtocol, ARefusalIsShownAndEmptiesThePagesTestLog) {
  pane_.open(202);
  pane_.element("divTestLog").setInnerHTML("<p>an older run</p>");
  runs_->mimgRunTest_onclick();
  EXPECT_EQ(windowShows_, 0);
  EXPECT_EQ(messages(), std::vector<std::string>{kNoTestSelected});
  EXPECT_EQ(testLog(), "");
  EXPECT_FALSE(mblnTestRunning_);
}

TEST_F(RunProtocol, PagesWithoutAStarterShowNothing) {
  for (int32_t pageId : {209, 214}) {
    SCOPED_TRACE(pageId);
    pane_.open(pageId);
    runs_->mimgRunTest_onclick();
    EXPECT_EQ(windowShows_, 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(mblnTestRunning_);
  }
}

TEST_F(RunProtocol, TheRunFlagIsClearedAfterAnErrorAndTheNextRunGoesAhead) {
  pane_.open(202);
  pane_.tick({"chkFlood0"});
  duringRun_ = [] { throw RuntimeError(kErrInvalidCall); };
  runs_->mimgRunTest_onclick();
  EXPECT_FALSE(mblnTestRunning_);
  EXPECT_EQ(messages(), std::vector<std::string>{"Invalid procedure call or argument"});
  EXPECT_EQ(testLog(), "");

  duringRun_ = nullptr;
  runs_->mimgRunTest_onclick();
  EXPECT_EQ(windowShows_, 2);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(testLog(), "<table><tr><td>run 2</td></tr></table>");
}

TEST_F(RunProtocol, AnEngineThatCannotBeMadeIsReportedAndClearsTheFlag) {
  pane_.open(202);
  pane_.tick({"chkFlood0"});
  engineError_ = kErrFileNotFound;
  runs_->mimgRunTest_onclick();
  EXPECT_EQ(windowShows_, 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"File not found: libHVXTest.so"});
  EXPECT_FALSE(mblnTestRunning_);
  EXPECT_EQ(runs_->mvaroMainTest(), nullptr);
}

// The Tests menu's way in: no guard, and the page's test-log area is left exactly as it was,
// after a run and after a refusal alike.
TEST_F(RunProtocol, TheTestsMenuWayRunsWithoutGuardAndLeavesThePageLogAlone) {
  pane_.open(207);
  pane_.tick({"chkRed"});
  pane_.element("divTestLog").setInnerHTML("<p>an older run</p>");
  std::string error;
  EXPECT_TRUE(runs_->StartTests(207, error)) << error;
  EXPECT_EQ(windowShows_, 1);
  EXPECT_FALSE(flagDuringRun_);
  EXPECT_EQ(runs_->mvarstrLog2HTML(), "<table><tr><td>run 1</td></tr></table>");
  EXPECT_EQ(testLog(), "<p>an older run</p>");
  pane_.element("chkRed").setChecked(false);
  EXPECT_FALSE(runs_->StartTests(207, error));
  EXPECT_EQ(error, kNoTestSelected);
  EXPECT_EQ(testLog(), "<p>an older run</p>");
}

TEST_F(RunProtocol, SelectAllTicksEveryEnabledBoxAndLeavesTheCoresAlone) {
  pane_.machine.supports64 = false;   // the 64-bit box is turned off by the fill-in
  pane_.open(201);
  pane_.tick({"chkCore2"});
  runs_->mimgSelectAllTests_onclick();
  for (const std::string& id : TestBoxIDs(TestPageKind::kProcessor))
    EXPECT_EQ(pane_.element(id).checked(), id != "chk64BitsRegisters") << id;
  EXPECT_FALSE(pane_.element("chkCore1").checked());
  EXPECT_TRUE(pane_.element("chkCore2").checked());
  EXPECT_TRUE(settings_.writes.empty());

  pane_.open(210);
  runs_->mimgSelectAllTests_onclick();
  for (const std::string& id : TestBoxIDs(TestPageKind::kSound)) EXPECT_TRUE(pane_.element(id).checked()) << id;
  pane_.open(211);
  runs_->mimgSelectAllTests_onclick();   // no boxes: nothing happens
  EXPECT_EQ(windowShows_, 0);
}

// Select All tells a reader what it did in the page's status line and, unasked, through the view:
// the tests it ticked, the ones this computer cannot run counted apart; a tick the user changes
// empties the line again. A page without boxes tells nothing.
TEST_F(RunProtocol, SelectAllTellsWhatItTickedInThePagesStatusLine) {
  struct Case {
    int32_t page;
    bool supports64;
    const char* told;
  };
  for (const Case& c : {Case{202, true, "All 8 tests selected."},
                        Case{201, false, "All 11 tests selected; 1 test cannot run on this computer."},
                        Case{213, true, "1 test selected."}, Case{211, true, ""}}) {
    SCOPED_TRACE(c.page);
    pane_.machine.supports64 = c.supports64;
    pane_.open(c.page);
    const size_t toldBefore = pane_.view.told().size();
    runs_->mimgSelectAllTests_onclick();
    Element status = pane_.element(kSelectAllStatusId);
    ASSERT_TRUE(status);
    EXPECT_EQ(status.innerText(), c.told);
    const std::vector<std::string> toldNow(pane_.view.told().begin() + toldBefore, pane_.view.told().end());
    EXPECT_EQ(toldNow, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
  }
  pane_.open(202);
  runs_->mimgSelectAllTests_onclick();
  pane_.host.elementClicked("chkFlood0", false);
  EXPECT_EQ(pane_.element(kSelectAllStatusId).innerText(), "");
}

TEST_F(RunProtocol, TheNetworkBoxClicksOpenTheOptionsWhenAPathIsMissing) {
  pane_.open(208);
  globals_.NetcardReadIn = "/srv/in";
  globals_.NetcardReadOut = "/tmp/out";
  pane_.tick({"chkRead", "chkWrite"});
  runs_->mchkNetcardReadTest_onclick();
  EXPECT_EQ(optionsShown_, 0);
  runs_->mchkNetcardWriteTest_onclick();
  EXPECT_EQ(optionsShown_, 1);
}

}  // namespace
}  // namespace hvx::desk
