#include "desk/testrun/frm_test.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desk/main/session_log.h"
#include "desk/testrun/batch_log.h"
#include "desk/testrun/button_pictures.h"
#include "desk/testrun/log_failure_notice.h"
#include "desk/testrun/log_line_list.h"
#include "desk/testrun/reader_change_pace.h"
#include "desk/testrun/test_log_html.h"
#include "platform/paths.h"
#include "platform/qt/reader_notice.h"
#include "platform/ui.h"
#include "runtime/date.h"
#include "runtime/date_format.h"
#include "runtime/error.h"
#include "testlib/model/enums.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {
namespace {

// Window colours: the form's background and the list's.
const QColor kFormBackground(236, 233, 214);
const QColor kListBackground(239, 247, 255);
// 5640 × 6660 twips at 15 twips a pixel.
constexpr int kWidth = 376;
constexpr int kHeight = 444;

constexpr const char* kPauseTip = "Pause";
constexpr const char* kResumeTip = "Resume";
constexpr const char* kAbortTip = "Abort";
constexpr const char* kCloseTip = "Close";

int32_t clampPercent(int32_t value) { return std::clamp<int32_t>(value, 0, 100); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string resolvedProgramFolder(const std::string& folder) {
  return folder.empty() ? platform::executableFolder() : folder;
}

std::string resolvedSessionLog(const std::string& path) { return path.empty() ? sessionLogPath() : path; }

}  // namespace

QPointer<frmTest>& gfrmTest() {
  static QPointer<frmTest> current;
  return current;
}

frmTest::frmTest(Options options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), sessionLog_(resolvedSessionLog(options_.sessionLogPath)) {
  options_.programFolder = resolvedProgramFolder(options_.programFolder);
  buildControls();
  gfrmTest() = this;
  // The run begins by itself once the window has had 100 ms to appear.
  tmStart_->start();
}

frmTest::~frmTest() = default;

void frmTest::buildControls() {
  setWindowTitle("Test");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  QPalette form = palette();
  form.setColor(QPalette::Window, kFormBackground);
  setPalette(form);
  setAutoFillBackground(true);

  tmStart_ = new QTimer(this);
  tmStart_->setObjectName("tmStart");
  tmStart_->setInterval(100);
  tmStart_->setSingleShot(true);
  connect(tmStart_, &QTimer::timeout, this, [this] { tmStart_Timer(); });

  auto* layout = new QVBoxLayout(this);

  auto* fraDescription = new QGroupBox("Test Description", this);
  fraDescription->setObjectName("fraDescription");
  auto* description = new QVBoxLayout(fraDescription);
  lblTestDescription0_ = new QLabel(fraDescription);
  lblTestDescription1_ = new QLabel(fraDescription);
  lblTestDescription0_->setObjectName("lblTestDescription0");
  lblTestDescription1_->setObjectName("lblTestDescription1");
  for (QLabel* label : {lblTestDescription0_, lblTestDescription1_}) {
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);   // a tester's text is shown as it is
    label->setMinimumHeight(22);
    description->addWidget(label);
  }
  layout->addWidget(fraDescription);

  auto* fraLog = new QGroupBox("Test Log", this);
  fraLog->setObjectName("fraLog");
  auto* logLayout = new QVBoxLayout(fraLog);
  // A line is read whole where it stands, however long: a tester's or a tested computer's
  // report is wrapped to the list's width, never cut at its edge, and a line costs the same at
  // the end of a night's batch as at its start (log_line_list.h). The vertical scroll bar is
  // always there, so the width never changes as lines come: a line that has just come is never
  // wrapped anew under the user's eyes or pushed out of view by it.
  lstTestLog_ = new LogLineList(fraLog);
  lstTestLog_->setObjectName("lstTestLog");
  lstTestLog_->setAccessibleName(fraLog->title());   // a reader names the list by its frame
  QPalette list = lstTestLog_->palette();
  list.setColor(QPalette::Base, kListBackground);
  lstTestLog_->setPalette(list);
  logLayout->addWidget(lstTestLog_);
  layout->addWidget(fraLog, 1);

  auto* fraProgress = new QGroupBox("Progress", this);
  fraProgress->setObjectName("fraProgress");
  auto* progress = new QVBoxLayout(fraProgress);
  pbCurrentProgress_ = new QProgressBar(fraProgress);
  pbOverallProgress_ = new QProgressBar(fraProgress);
  pbCurrentProgress_->setObjectName("pbCurrentProgress");
  pbOverallProgress_->setObjectName("pbOverallProgress");
  // A reader names each bar by what it measures, not by the frame they share.
  pbCurrentProgress_->setAccessibleName(kCurrentProgressName);
  pbCurrentProgress_->setAccessibleDescription("How far the test now running has come");
  pbOverallProgress_->setAccessibleName(kOverallProgressName);
  pbOverallProgress_->setAccessibleDescription("How far the whole run has come");
  progress->addWidget(new QLabel("Current Test", fraProgress));
  progress->addWidget(pbCurrentProgress_);
  progress->addWidget(new QLabel("Overall Tests", fraProgress));
  progress->addWidget(pbOverallProgress_);
  for (QProgressBar* bar : {pbCurrentProgress_, pbOverallProgress_}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  layout->addWidget(fraProgress);

  lblRemoteWarning_ = new QLabel(kRemoteWarning, this);
  lblRemoteWarning_->setObjectName("lblRemoteWarning");
  lblRemoteWarning_->setWordWrap(true);
  lblRemoteWarning_->setVisible(false);
  layout->addWidget(lblRemoteWarning_);

  auto* buttons = new QHBoxLayout();
  imgPause_ = new QToolButton(this);
  imgAbort_ = new QToolButton(this);
  imgPause_->setObjectName("imgPause");
  imgAbort_->setObjectName("imgAbort");
  for (QToolButton* button : {imgPause_, imgAbort_}) {
    button->setAutoRaise(true);
    button->setIconSize(QSize(96, 28));
    buttons->addWidget(button);
  }
  setButton(imgPause_, "Pause.bmp", kPauseTip);
  // The Abort face is part of the window's design; it has no file of its own.
  imgAbort_->setIcon(QIcon(drawnButtonPicture(kAbortTip)));
  imgAbort_->setProperty("picture", QString());
  imgAbort_->setToolTip(kAbortTip);
  hvxtest::windows::makeKeyboardButton(imgAbort_, kAbortTip);
  connect(imgPause_, &QToolButton::clicked, this, [this] { imgPause_Click(); });
  connect(imgAbort_, &QToolButton::clicked, this, [this] { imgAbort_Click(); });
  layout->addLayout(buttons);

  // These change with every line of a run; a screen reader is told of them at a pace it can
  // follow (reader_change_pace.h), while the window shows each change at once.
  // A sighted user sees the run start, pause, resume and end in the list and on the buttons; a
  // reader is told each turn once, wherever its user is, and never a line that comes.
  readerNotice_ = new platform::qt::ReaderNotice(this);

  for (QObject* label : {lblTestDescription0_, lblTestDescription1_}) paceReaderChanges(label);
  // The bars' values are told in the window's own words, by their names (tellProgress); the scroll
  // bar's position is no news to a reader, who asks the list for its lines.
  for (QObject* bar : std::initializer_list<QObject*>{pbCurrentProgress_, pbOverallProgress_,
                                                      lstTestLog_->verticalScrollBar()})
    withholdReaderValueChanges(bar);
  // The window opens with the keyboard on Pause, not in the line list: a screen reader that comes
  // to a list counts its lines one by one, asking the program for each, and a run at full speed
  // adds lines faster than it counts: it would tell nothing else (the run's end included) until the
  // run is over and the count done. The list is one Shift+Tab away.
  imgPause_->setFocus(Qt::OtherFocusReason);
  progressTimer_ = new QTimer(this);
  progressTimer_->setObjectName("progressTold");
  progressTimer_->setInterval(kProgressToldEvery);
  connect(progressTimer_, &QTimer::timeout, this, [this] { tellProgress(); });
}

// While the run goes on and the window is the active one, a reader is told the test that now
// runs as it changes, and every kProgressToldEvery how far the run has come, each bar by its
// name; at most once a second (ReaderNotice::tellPassing), and never over a turn of the run.
void frmTest::tellTestName() {
  const QString name = lblTestDescription0_->text();
  if (name.isEmpty() || name == nameTold_ || !runGoesOn() || !isActiveWindow()) return;
  // The bars' values wait with the name they were told with; a newer name would take their place.
  if (!progressTold_.isEmpty() && readerNotice_->waitingPassing() == progressTold_) return;
  nameTold_ = name;
  readerNotice_->tellPassing(name + ".");
}

void frmTest::tellProgress() {
  if (!runGoesOn() || !isActiveWindow()) return;
  const QString progress = QStringLiteral("%1 %2 percent. %3 %4 percent.")
                               .arg(kCurrentProgressName)
                               .arg(pbCurrentProgress_->value())
                               .arg(kOverallProgressName)
                               .arg(pbOverallProgress_->value());
  if (progress == progressValues_) return;
  progressValues_ = progress;
  nameTold_ = lblTestDescription0_->text();
  progressTold_ = nameTold_.isEmpty() ? progress : nameTold_ + ". " + progress;
  readerNotice_->tellPassing(progressTold_);
}

bool frmTest::runGoesOn() const { return state_ == RunState::kRunning; }

void frmTest::setButton(QToolButton* button, const QString& fileName, const QString& toolTip) {
  button->setIcon(QIcon(buttonPicture(options_.programFolder, fileName, toolTip)));
  button->setProperty("picture", fileName);
  button->setToolTip(toolTip);
  // The caption is the button's name for a reader too, in step as it changes (Pause/Resume,
  // Abort/Close); Space and Return press it.
  hvxtest::windows::makeKeyboardButton(button, toolTip);
}

// A pause or an abort is told as the buttons show it; in a remote run the warning the window shows
// with it is told too.
void frmTest::tellTurn(const std::string& text) {
  readerNotice_->answer(qs(remoteConnected() ? text + " " + kRemoteWarning : text));
}

bool frmTest::remoteConnected() const { return options_.remote != nullptr && options_.remote->connected(); }

void frmTest::tmStart_Timer() {
  tmStart_->stop();
  if (runStarted_) return;   // a window is used for one run only
  runStarted_ = true;
  BeginTest();
  QPointer<frmTest> self(this);
  std::string failure;
  try {
    if (remoteConnected()) {
      options_.remote->runRemoteTests();
    } else if (mvaroMainTest_) {
      // The engine pumps messages between its steps: clicks and reports reach this window
      // while the call is on the stack.
      std::shared_ptr<ITestEngine> engine = mvaroMainTest_;
      engine->ExecuteTests();
    }
  } catch (...) {
    // The engine reports its own errors; this is the last line of defence, so that the run
    // still ends properly.
    const ErrorInfo error = currentErrorInfo();
    failure = error.description.empty() ? std::string("The test run stopped unexpectedly.") : error.description;
  }
  if (!self) return;   // the window went away under the run (its owner was destroyed)
  EndTest();
  if (!failure.empty()) platform::ui().messageBox("Error", failure, platform::MessageIcon::kCritical,
                                                  platform::MessageButtons::kOk);
}

void frmTest::BeginTest() {
  lstTestLog_->clear();
  mdatStartTime_ = clock().now();
  sessionLog_.startRun(mdatStartTime_);
  if (state_ == RunState::kWaiting) state_ = RunState::kRunning;
  Add2Log("Test date: " + longDate(mdatStartTime_));
  Add2Log("Test started at " + timeStamp(mdatStartTime_));
  readerNotice_->tell(qs("Tests started at " + timeStamp(mdatStartTime_) + "."));
  progressTimer_->start();
  // The batch log, if any, was judged and emptied by the batch window before this window
  // opened: a run whose log was refused never starts.
}

void frmTest::EndTest() {
  if (!mblnAborted_) SetOverallProgress(100);
  const DateTime now = clock().now();
  Add2Log("Test ended at " + timeStamp(now));
  Add2Log("Test duration: " + std::to_string(secondsBetween(mdatStartTime_, now)) + " seconds");
  lstTestLog_->scrollToBottom();
  state_ = RunState::kEnded;
  progressTimer_->stop();
  imgPause_->setEnabled(false);
  setButton(imgAbort_, "CloseSmall.bmp", kCloseTip);
  readerNotice_->tell(qs("Tests ended at " + timeStamp(now) + " after " +
                         std::to_string(secondsBetween(mdatStartTime_, now)) + " seconds. Close closes the window."));
  // The batch log's run is over: the record notes the log as the run left it. This may wait
  // for the record's lock, with the window's events handled meanwhile.
  std::string notNoted;
  const bool noted = EndBatchLogRun(&notNoted);
  GetTestLog();
  tellLogFailure();
  if (!noted) tellRecordFailure(notNoted);
}

void frmTest::tellRecordFailure(const std::string& reason) {
  platform::ui().messageBox("",
                            "The end of the batch log's run could not be noted (" + reason +
                                "). A later re-write of this log may refuse it until you empty or remove it "
                                "yourself. The tests were not affected; their results are in the test window.",
                            platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

void frmTest::tellLogFailure() {
  // Every log that missed lines of this run, in one message.
  const std::string notice = logFailureNotice(sessionLog_.takeFailures());
  if (notice.empty()) return;
  platform::ui().messageBox("", notice, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

void frmTest::LogTest(const std::string& strName, const std::string& strResult) {
  sessionLog_.LogTest(strName, strResult);
}

void frmTest::LogComment(const std::string& strMessage) { sessionLog_.LogComment(strMessage); }

void frmTest::SetTestName(const std::string& text) {
  lblTestDescription0_->setText(qs(text));
  tellTestName();
}

void frmTest::SetTestParameters(const std::string& text) { lblTestDescription1_->setText(qs(text)); }

void frmTest::SetCurrentProgress(int32_t lngValue) { pbCurrentProgress_->setValue(clampPercent(lngValue)); }

void frmTest::SetOverallProgress(int32_t lngValue) { pbOverallProgress_->setValue(clampPercent(lngValue)); }

void frmTest::AddTestResult(const std::string& strTest, const std::string& strResult) {
  Add2Log(strResult.empty() ? strTest : strTest + " ... " + strResult);
}

void frmTest::Add2Log(const std::string& strLog) {
  // The newest line becomes the current one, in view but not highlighted.
  lstTestLog_->addLine(qs(strLog));
}

void frmTest::GetTestLog() { mvarstrLog2HTML_ = testLogHtml(lines()); }

void frmTest::TestStatusInformation(const std::string& Test, const std::string& Parameters,
                                    const std::string& Log, int32_t Percent) {
  if (!Test.empty()) SetTestName(Test);
  if (!Parameters.empty()) SetTestParameters(Parameters);
  if (!Log.empty()) Add2Log(Log);
  // A negative percent marks Log as an error text; it carries no progress.
  if (Percent >= 0) SetCurrentProgress(Percent);
}

void frmTest::TestCompletion(const std::string& Name, int32_t Result) {
  switch (Result) {
    case hvxtest::TESTRES_ERROR:
      Add2Log(Name + " ... Error");
      LogTest(Name, "Failed");
      break;
    case hvxtest::TESTRES_OK:
      Add2Log(Name + " ... OK");
      LogTest(Name, "OK");
      break;
    case hvxtest::TESTRES_ABORTED:
      Add2Log(Name + " ... Aborted");
      LogTest(Name, "Aborted");
      break;
    case hvxtest::TESTRES_OTHER:
      Add2Log(Name);
      LogComment(Name);
      break;
    default:
      break;   // timed out, skipped, paused or still running: nothing to show
  }
}

void frmTest::TestedBatchLogMissedLines(const std::string& path, const std::string& reason, bool gotLines) {
  sessionLog_.testedBatchLogMissed(path, reason, gotLines);
}

void frmTest::imgPause_Click() {
  if (!imgPause_->isEnabled()) return;
  if (imgPause_->toolTip() == kPauseTip) {
    mblnPaused_ = true;
    if (state_ == RunState::kRunning) state_ = RunState::kPaused;
    setButton(imgPause_, "Resume.bmp", kResumeTip);
    tellTurn("Tests paused. Resume continues them.");
    if (remoteConnected()) {
      lblRemoteWarning_->setVisible(true);
      options_.remote->pauseTests();
    } else if (mvaroMainTest_) {
      mvaroMainTest_->PauseTests();
    }
  } else {
    mblnPaused_ = false;
    if (state_ == RunState::kPaused) state_ = RunState::kRunning;
    setButton(imgPause_, "Pause.bmp", kPauseTip);
    readerNotice_->answer("Tests resumed.");
    if (remoteConnected()) {
      options_.remote->resumeTests();
      lblRemoteWarning_->setVisible(false);
    } else if (mvaroMainTest_) {
      mvaroMainTest_->ResumeTests();
    }
  }
}

void frmTest::imgAbort_Click() {
  mblnAborted_ = true;
  if (imgAbort_->toolTip() != kAbortTip) {
    // The run is over and the button reads "Close".
    done(QDialog::Accepted);
    return;
  }
  setButton(imgAbort_, "CloseSmall.bmp", kCloseTip);
  imgPause_->setEnabled(false);
  if (state_ != RunState::kEnded) state_ = RunState::kAborting;
  tellTurn("Tests aborting. The Abort button now reads Close.");
  if (remoteConnected()) {
    lblRemoteWarning_->setVisible(true);
    options_.remote->abortTests(mblnPaused_);
  } else if (mvaroMainTest_) {
    mvaroMainTest_->AbortTests();
  }
}

void frmTest::frameClose() {
  if (!runStarted_) {
    mblnAborted_ = true;   // closed before the run began: nothing runs (see done)
  } else if (imgAbort_->toolTip() == kAbortTip) {
    imgAbort_Click();   // during a run the frame's close is an abort
  } else {
    mblnAborted_ = true;
  }
  // The window disappears now; a modal loop around it ends once the run has unwound, and
  // the window itself is only deleted by its owner after that.
  done(QDialog::Rejected);
}

void frmTest::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    // Closing mid-run aborts every test still queued: the user says so first.
    if (runStarted_ && imgAbort_->toolTip() == kAbortTip && !confirmAbortOnClose()) {
      event->ignore();
      return;
    }
    frameClose();
  }
  event->accept();
}

bool frmTest::confirmAbortOnClose() {
  return platform::ui().messageBox("", kCloseQuestion, platform::MessageIcon::kQuestion,
                                   platform::MessageButtons::kYesNo) == platform::MessageResult::kYes;
}

// Escape closes the window as its frame's close button does: during a run it asks first, and a
// Yes aborts the run.
void frmTest::reject() { close(); }

// A held Escape repeats: only its first press closes. A keyboard test window left by Esc closes
// on the press, and the key's repeats then come here; they must not ask to abort the run.
void frmTest::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->isAutoRepeat()) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmTest::done(int result) {
  // A window closed before its run began never starts it: its starter has already moved on.
  if (!runStarted_) tmStart_->stop();
  QDialog::done(result);
}

std::vector<std::string> frmTest::lines() const {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(lstTestLog_->count()));
  for (int i = 0; i < lstTestLog_->count(); ++i) out.push_back(lstTestLog_->text(i).toStdString());
  return out;
}

int frmTest::currentProgress() const { return pbCurrentProgress_->value(); }

int frmTest::overallProgress() const { return pbOverallProgress_->value(); }

std::string frmTest::testName() const { return lblTestDescription0_->text().toStdString(); }

std::string frmTest::testParameters() const { return lblTestDescription1_->text().toStdString(); }

}  // namespace hvx::desk
