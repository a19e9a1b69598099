// The batch window's run: the batch-log values, the route, the queue and the test window.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "desk/main/bas_tools.h"
#include "desk/testrun/batch/batch_run.h"
#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/batch_log.h"
#include "runtime/error.h"
#include "testlib/log/log_file.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

// Batch logging is on only while its run goes on: afterwards runs started elsewhere write no
// batch log and never empty it. The run of the log ends with it, however it ends.
class BatchLoggingDuringRun {
 public:
  BatchLoggingDuringRun(bool on, std::string path, bool rewrite) {
    BatchLogState& state = batchLogState();
    state.saveLog = on;
    state.path = on ? std::move(path) : std::string();
    state.rewrite = on && rewrite;
  }
  ~BatchLoggingDuringRun() {
    EndBatchLogRun();
    BatchLogState& state = batchLogState();
    state.saveLog = false;
    state.rewrite = false;
    state.path.clear();
  }
  BatchLoggingDuringRun(const BatchLoggingDuringRun&) = delete;
  BatchLoggingDuringRun& operator=(const BatchLoggingDuringRun&) = delete;
};

// One batch run at a time in the process: whatever still reaches Run while a run's start is
// under way (the wait for the record of the batch logs keeps handling timers and posted calls)
// does nothing.
class OneRunAtATime {
 public:
  OneRunAtATime() : first_(!underWay()) { underWay() = true; }
  ~OneRunAtATime() {
    if (first_) underWay() = false;
  }
  OneRunAtATime(const OneRunAtATime&) = delete;
  OneRunAtATime& operator=(const OneRunAtATime&) = delete;
  bool first() const { return first_; }

 private:
  static bool& underWay() {
    static bool running = false;
    return running;
  }
  bool first_;
};

}  // namespace


void frmBatchFile::imgRun_Click() {
  const OneRunAtATime once;
  if (!once.first()) return;
  // An empty field means one pass; anything else refused shows the field's message once.
  int32_t passes = 1;
  if (!ParseBatchPasses(txtNoOfPasses_->text().toStdString(), passes)) {
    passesCheck_->refuse(kPassesMessage);
    return;
  }
  const bool logOn = chkSaveLogToFile_->isChecked();
  const std::string log = logPath(txtFileName_->text().toStdString());
  const bool rewrite = rbLogRewrite_[0]->isChecked();
  BatchLoggingDuringRun logging(logOn, log, rewrite);
  // The log a batch file names may be any file of the user's: the run does not start unless it
  // is new or a batch log of ours, and, in re-write mode, unless the program's record shows it
  // wrote the file as it is when the log is emptied. Judged and emptied at once, under the
  // record's lock, so nothing changed between a look and the emptying is lost; nothing is
  // written to a log refused. The wait for the lock leaves the user's input queued, but other
  // queued work still runs: the window is looked at again, never assumed, once it returns.
  const QPointer<frmBatchFile> window(this);
  const auto refusal = BeginBatchLogRun([&window] { return window && !window->unloaded_; });
  if (!window || unloaded_) return;   // closed meanwhile: no run, and the log was left as it was
  if (refusal) {
    std::string title = "Error";
    ShowWarning(title, BatchLogRefusalText(log, *refusal));
    return;
  }
  // The log may be used, but the record did not take the run's start: told now, and the batch
  // runs. The message's own loop may see the window closed.
  if (const std::string notNoted = BatchLogStartNotNoted(); !notNoted.empty()) {
    std::string title = "Warning";
    ShowWarning(title, "The start of the batch log's run could not be noted (" + notNoted +
                           "). The batch runs and writes its log; a later re-write of this log may refuse it.");
    if (!window || unloaded_) return;
  }
  // The previous run's engine goes; its window is already gone.
  mvaroMainTest_.reset();

  IRemoteBatchLink& remote = services_.remote ? *services_.remote : remoteBatchLink();
  const bool viaRemote = remote.connected();   // one route for the whole run
  BatchQueueInput input;
  input.tickedKeys = tickedKeys();
  input.passes = passes;
  // The processor tests run on every core this computer (or the tested one) has.
  input.cores = services_.hardware ? services_.hardware->GetCoresCount() : 0;
  input.netCardsNo = glngNetCardsNo_;
  input.hardware = services_.hardware;
  input.globals = services_.globals;
  try {
    mvaroMainTest_ = services_.makeEngine ? services_.makeEngine() : hvxtest::CTestMain::Create();
    if (!mvaroMainTest_) throw RuntimeError(91, "Object variable or With block variable not set");
    if (viaRemote) {
      std::unique_ptr<ITestBuilder> request = remote.newTestRequest();
      if (!request) throw RuntimeError(91, "Object variable or With block variable not set");
      QueueBatchTests(input, *request);
      const BatchLogState& state = batchLogState();
      remote.sendBatch({passes, state.saveLog, state.path, state.rewrite}, *request);
    } else {
      std::unique_ptr<ITestBuilder> engine = testMainBuilder(mvaroMainTest_);
      QueueBatchTests(input, *engine);
    }
  } catch (...) {
    const ErrorInfo error = currentErrorInfo();
    std::string title;
    ShowErrorMessage(title, "frmBatchFile", "imgRun_Click", error.description, error.number);
    return;
  }
  if (services_.runWindow)
    services_.runWindow(this, mvaroMainTest_, services_.runOptions);
  else
    RunTestWindow(this, mvaroMainTest_, services_.runOptions);
}

std::string BatchLogRefusalText(const std::string& path, const hvxtest::BatchLogRefusal& refusal) {
  using Kind = hvxtest::BatchLogRefusalKind;
  switch (refusal.kind) {
    case Kind::kNotUsable:
      return "The batch log " + path + " cannot be used: " + refusal.why +
             ".\n\nA batch log is written only into a new file or into a batch log of this program. "
             "Choose another log file; the batch has not been run.";
    case Kind::kRewriteOnly:
      return "The batch log " + path + " cannot be re-written: " + refusal.why +
             ".\n\nA re-write empties only a log this program wrote, and only while nothing else has changed it. "
             "Append to it, choose another log file or remove this one; the batch has not been run.";
    // Nothing is wrong with the log: the user only waits.
    case Kind::kRecordBusy:
      return "The batch log " + path + " cannot be re-written now: " + refusal.why + ".\n\nThe batch has not been run.";
    // The reason says what makes the log re-writable again.
    case Kind::kUnfinishedRun:
      return "The batch log " + path + " cannot be re-written: " + refusal.why + ".\n\nThe batch has not been run.";
  }
  return {};
}

namespace {
IRemoteBatchLink*& installedLink() {
  static IRemoteBatchLink* link = nullptr;
  return link;
}
}  // namespace

IRemoteBatchLink& remoteBatchLink() {
  static NoRemoteBatchLink none;
  IRemoteBatchLink* link = installedLink();
  return link ? *link : none;
}

void setRemoteBatchLink(IRemoteBatchLink* link) { installedLink() = link; }

}  // namespace hvx::desk
