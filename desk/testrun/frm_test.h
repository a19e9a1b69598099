#pragma once
// The window in which one test run happens: the running test's name and parameters, a line
// list of what happened, the progress of the current test and of the whole run, Pause/Resume
// and Abort/Close. It starts the run by itself 100 ms after it was created, writes every
// finished test to the session log and, when the run is over, builds the HTML test log its
// starter reads after the window has closed.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "desk/testrun/remote_test_link.h"
#include "desk/testrun/session_log_writer.h"
#include "desk/testrun/test_engine.h"
#include "runtime/clock.h"

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

namespace hvx::platform::qt {
class ReaderNotice;
}

namespace hvx::desk {

class LogLineList;

struct TestWindowOptions {
  std::string programFolder;    // holds ButtonsImage; empty: the executable's folder
  std::string sessionLogPath;   // empty: the session log in the per-user data folder
  IRemoteTestLink* remote = nullptr;   // null: every run is local
};

class frmTest : public QDialog {
  Q_OBJECT
 public:
  using Options = TestWindowOptions;

  enum class RunState { kWaiting, kRunning, kPaused, kAborting, kEnded };

  explicit frmTest(Options options = {}, QWidget* parent = nullptr);
  ~frmTest() override;

  // The engine of this run, set by the starter before the window is shown.
  const std::shared_ptr<ITestEngine>& mvaroMainTest() const { return mvaroMainTest_; }
  void mvaroMainTest(std::shared_ptr<ITestEngine> engine) { mvaroMainTest_ = std::move(engine); }
  // The HTML test log, filled when the run ends; "" when the window closed before a run began.
  const std::string& mvarstrLog2HTML() const { return mvarstrLog2HTML_; }
  void mvarstrLog2HTML(std::string html) { mvarstrLog2HTML_ = std::move(html); }

  void BeginTest();
  void EndTest();
  void LogTest(const std::string& strName, const std::string& strResult);
  void LogComment(const std::string& strMessage);
  void SetTestName(const std::string& text);
  void SetTestParameters(const std::string& text);
  void SetCurrentProgress(int32_t lngValue);   // clamped to 0…100
  void SetOverallProgress(int32_t lngValue);   // clamped to 0…100
  void AddTestResult(const std::string& strTest, const std::string& strResult);
  void Add2Log(const std::string& strLog);
  void GetTestLog();
  void TestStatusInformation(const std::string& Test, const std::string& Parameters, const std::string& Log,
                             int32_t Percent);
  void TestCompletion(const std::string& Name, int32_t Result);
  // In a remote run: the tested computer's batch log (at `path` there) missed a line for
  // `reason` ("" when only lines reached it after all); told with the window's own logs at the
  // run's end.
  void TestedBatchLogMissedLines(const std::string& path, const std::string& reason, bool gotLines);

  // What the controls do.
  void tmStart_Timer();
  void imgPause_Click();
  void imgAbort_Click();

  // What starters and tests read.
  RunState runState() const { return state_; }
  bool aborted() const { return mblnAborted_; }
  bool paused() const { return mblnPaused_; }
  std::vector<std::string> lines() const;
  int currentProgress() const;
  int overallProgress() const;
  std::string testName() const;
  std::string testParameters() const;
  QToolButton* imgPause() const { return imgPause_; }
  QToolButton* imgAbort() const { return imgAbort_; }
  QLabel* lblRemoteWarning() const { return lblRemoteWarning_; }
  LogLineList* lstTestLog() const { return lstTestLog_; }
  QTimer* tmStart() const { return tmStart_; }
  // What a screen reader is told unasked of the run's turns: its start, a pause, a resume, an
  // abort and its end.
  platform::qt::ReaderNotice* readerNotice() const { return readerNotice_; }
  const SessionLogWriter& sessionLog() const { return sessionLog_; }

  // The window text shown while a remote command waits for the tested computer.
  static constexpr const char* kRemoteWarning = "This command will be sent after the current test is completed.";
  // How often a reader is told the bars' values while the run goes on.
  static constexpr int kProgressToldEvery = 10000;   // ms
  // What a reader names the two progress bars.
  static constexpr const char* kCurrentProgressName = "Current test progress";
  static constexpr const char* kOverallProgressName = "Overall progress";
  // Asked when the window is closed by its frame or Escape while the run goes on.
  static constexpr const char* kCloseQuestion =
      "The tests are still running. Closing this window aborts the running test and every test not yet run. "
      "Abort the tests?";

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;   // Escape: the frame's close (closeEvent)
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;   // every way the window closes

 private:
  void buildControls();
  void setButton(QToolButton* button, const QString& fileName, const QString& toolTip);
  bool remoteConnected() const;
  void tellTurn(const std::string& text);
  void tellTestName();
  void tellProgress();
  bool runGoesOn() const;
  void frameClose();
  bool confirmAbortOnClose();   // Yes to the question kCloseQuestion
  void tellLogFailure();
  void tellRecordFailure(const std::string& reason);   // the batch log's record missed the run's end

  Options options_;
  std::shared_ptr<ITestEngine> mvaroMainTest_;
  std::string mvarstrLog2HTML_;
  DateTime mdatStartTime_{};
  bool mblnAborted_ = false;
  bool mblnPaused_ = false;
  bool runStarted_ = false;
  RunState state_ = RunState::kWaiting;
  SessionLogWriter sessionLog_;

  QTimer* tmStart_ = nullptr;
  QLabel* lblTestDescription0_ = nullptr;
  QLabel* lblTestDescription1_ = nullptr;
  LogLineList* lstTestLog_ = nullptr;
  QProgressBar* pbCurrentProgress_ = nullptr;
  QProgressBar* pbOverallProgress_ = nullptr;
  QToolButton* imgPause_ = nullptr;
  QToolButton* imgAbort_ = nullptr;
  QLabel* lblRemoteWarning_ = nullptr;
  platform::qt::ReaderNotice* readerNotice_ = nullptr;
  QTimer* progressTimer_ = nullptr;   // tells the bars' values while the run goes on
  QString nameTold_;
  QString progressValues_;   // the bars' values as last told
  QString progressTold_;     // the notice that told them
};

// The current test window of the process; remote reports reach the window through it. It
// follows the window's life: it reads null once that window is destroyed.
QPointer<frmTest>& gfrmTest();

}  // namespace hvx::desk
