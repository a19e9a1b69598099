/*
 * Runs one engine's queue of tests. ExecuteTests walks the queue in order, marks each test
 * running, passes it to the runner for its component kind, and settles any test still running as
 * an error. Runners create their testers on first use and bind them to a relay; all testers are
 * released at the end of the run, the memory tester only after its test memory has been freed.
 * Pause, resume and abort reach the current test's tester, and a pause is carried over to testers
 * bound later in the run. Any service left empty falls back to the platform default.
 */
#include "testlib/engine/test_main.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "runtime/clock.h"
#include "runtime/numeric.h"
#include "testlib/engine/show_message.h"

namespace hvxtest {

// The relays are made only after the engine is owned by a shared pointer, because each relay locks
// a weak reference to it, and shared_from_this needs that owner.
std::shared_ptr<CTestMain> CTestMain::Create(EngineServices services) {
  std::shared_ptr<CTestMain> engine(new CTestMain(services));
  engine->standardRelay_ = std::make_shared<TesterRelay>(engine, RelayKind::Standard);
  engine->memoryRelay_ = std::make_shared<TesterRelay>(engine, RelayKind::Memory);
  engine->soundRelay_ = std::make_shared<TesterRelay>(engine, RelayKind::Sound);
  return engine;
}

template <typename T>
void CTestMain::Release(std::shared_ptr<T>& tester) {
  // The sink is detached first, so a released tester can no longer call into the engine through
  // its relay.
  if (!tester) return;
  tester->setEventSink({});
  tester.reset();
}

CTestMain::CTestMain(EngineServices services) : services_(services), mvarTests(std::make_shared<CTests>()) {}

CTestMain::~CTestMain() {
  // The destructor releases the memory tester without freeing its test memory; only ExecuteTests
  // frees it.
  Release(mvaroMemory);
  ReleaseTesters();
}

TesterFactory& CTestMain::testers() const {
  return services_.testers ? *services_.testers : TesterFactory::instance();
}
hvx::platform::IMessagePump& CTestMain::pump() const {
  return services_.pump ? *services_.pump : hvx::platform::messagePump();
}
hvx::platform::IUi& CTestMain::userInterface() const {
  return services_.ui ? *services_.ui : hvx::platform::ui();
}
hvx::platform::IScreen& CTestMain::screen() const {
  return services_.screen ? *services_.screen : hvx::platform::screen();
}
ILogicalDrives& CTestMain::drives() {
  if (services_.drives) return *services_.drives;
  // The system drive list is made only when first requested and is then kept for the engine's
  // lifetime.
  if (!systemDrives_) systemDrives_ = MakeSystemLogicalDrives();
  return *systemDrives_;
}

CTests& CTestMain::queue() const {
  if (!mvarTests) throw hvx::RuntimeError(91, "Object variable or With block variable not set");
  return *mvarTests;
}

void CTestMain::SetTestsCountAndIndex(int32_t lngTestsNo, int32_t lngTestIndex) {
  mvarlngTestsNo = lngTestsNo;
  mvarlngTestIndex = lngTestIndex;
}

void CTestMain::ClearAllTests() {
  queue().Clear();
  // Setting both counts to -1 makes the next ExecuteTests count the queue and number the tests
  // itself.
  mvarlngTestsNo = -1;
  mvarlngTestIndex = -1;
}

std::string CTestMain::GetEntireErrorDescription() const {
  return "[CTestMain." + mvarstrErrProc + "] Error Code " + std::to_string(mvarlngErrNumber) + ": " +
         mvarstrErrDescription;
}

void CTestMain::RecordError(std::string& strErrorProc) {
  // Records the pending error's number and text together with the procedure name, which
  // GetEntireErrorDescription then joins as "[CTestMain.<proc>] Error Code <n>: <text>".
  const hvx::ErrorInfo pending = hvx::pendingErrorInfo();
  mvarlngErrNumber = pending.number;
  mvarstrErrDescription = pending.description;
  mvarstrErrProc = strErrorProc;
}

// Pause, resume and abort reach only the tester of the running test; keyboard, mouse and
// USB tests have none.
ITesterContract* CTestMain::RunningTester() const {
  if (!mvaroCurrentTest) return nullptr;
  switch (mvaroCurrentTest->ComponentType()) {
    case CT_CPU: return mvaroProcessor.get();
    case CT_MEM: return mvaroMemory.get();
    case CT_FDD:
    case CT_HDD:
    case CT_CD: return mvaroDrive.get();
    case CT_VideoCARD: return mvaroVideoCard.get();
    case CT_SOUNDCARD: return mvaroSoundCard.get();
    case CT_MONITOR: return mvaroMonitor.get();
    case CT_Serial: return mvaroSerial.get();
    case CT_NETCARD: return mvaroNetCard.get();
    default: return nullptr;
  }
}

std::vector<ITesterContract*> CTestMain::HeldTesters() const {
  std::vector<ITesterContract*> held;
  // The testers are listed in a fixed order, and empty slots are skipped.
  for (ITesterContract* tester :
       {static_cast<ITesterContract*>(mvaroProcessor.get()), static_cast<ITesterContract*>(mvaroMemory.get()),
        static_cast<ITesterContract*>(mvaroDrive.get()), static_cast<ITesterContract*>(mvaroVideoCard.get()),
        static_cast<ITesterContract*>(mvaroSoundCard.get()), static_cast<ITesterContract*>(mvaroMonitor.get()),
        static_cast<ITesterContract*>(mvaroSerial.get()), static_cast<ITesterContract*>(mvaroNetCard.get())})
    if (tester) held.push_back(tester);
  return held;
}

void CTestMain::HandPauseTo(ITesterContract* tester) {
  if (!mvarblnPause || !tester) return;
  // Each tester is recorded only once, so ResumeTests resumes it only once.
  if (std::find(pausedTesters_.begin(), pausedTesters_.end(), tester) != pausedTesters_.end()) return;
  pausedTesters_.push_back(tester);
  tester->PauseTest();
}

// A pause during a run belongs to the run, not to one tester: clicked between two tests, or
// during a test that has no tester (keyboard, mouse, USB), it holds the next tester that runs.
void CTestMain::PauseTests() {
  auto keepAlive = shared_from_this();
  // A pause requested outside a run is ignored.
  if (!mvarblnRunning) return;
  mvarblnPause = true;
  HandPauseTo(RunningTester());
}

void CTestMain::ResumeTests() {
  auto keepAlive = shared_from_this();
  mvarblnPause = false;
  ITesterContract* running = RunningTester();
  if (running) running->ResumeTest();
  // The list is emptied before any resume call, so a pause arriving from a handler during these
  // calls starts a fresh list.
  const std::vector<ITesterContract*> paused = std::exchange(pausedTesters_, {});
  // Testers paused earlier in the run and still held are resumed too, skipping the running one
  // that was already resumed above.
  for (ITesterContract* tester : HeldTesters())
    if (tester != running && std::find(paused.begin(), paused.end(), tester) != paused.end()) tester->ResumeTest();
}

void CTestMain::AbortTests() {
  auto keepAlive = shared_from_this();
  // The running tester is told first; the flag then makes ExecuteTests mark each remaining test
  // aborted without running it.
  if (ITesterContract* tester = RunningTester()) tester->AbortTest();
  mvarblnAbort = true;
}

int32_t CTestMain::OverallProgress() const {
  // For example, index 3 of 8 tests gives 300, and 300 / 8 = 37.5 before toInt32 converts it. A
  // count of zero raises the division error.
  int32_t scaled = hvx::mul32(mvarlngTestIndex, 100);
  if (mvarlngTestsNo == 0) throw hvx::RuntimeError(hvx::kErrDivisionByZero);
  return hvx::toInt32(static_cast<double>(scaled) / mvarlngTestsNo);
}

void CTestMain::ShowRunnerError(const char* procedure, const hvx::ErrorInfo& error) {
  std::string title = "Error";
  std::string text = std::string("[frmTest.") + procedure + "] Error: " + std::to_string(error.number) + " - " +
                     error.description;
  ShowMessage(title, text, userInterface());
}

bool CTestMain::ExecuteTests() {
  // Both paths of this method return false.
  if (mvarblnRunning) return false;  // a run from inside a run's own event handler
  auto keepAlive = shared_from_this();
  // RunFlag clears the running flag on every exit, including a thrown error.
  struct RunFlag {
    bool& flag;
    explicit RunFlag(bool& f) : flag(f) { flag = true; }
    ~RunFlag() { flag = false; }
  } running(mvarblnRunning);
  mvarblnMemAllocated = false;

  try {
    MessageSendPercent(Variant(int32_t{20}));
    if (mvarlngTestsNo == -1) mvarlngTestsNo = queue().Count();
    // When SetTestsCountAndIndex has supplied an index, each test keeps that caller's index, so
    // overall progress follows the caller's numbering rather than this queue's.
    const bool numbersOwnTests = mvarlngTestIndex == -1;
    const int32_t count = queue().Count();
    // The count is read once, so tests added while the run is under way are not run.
    for (int32_t i = 1; i <= count; ++i) {
      std::shared_ptr<CTest> t = queue().ItemByIdx(i);
      mvaroCurrentTest = t;
      if (numbersOwnTests) mvarlngTestIndex = i;
      if (mvarblnAbort) {
        t->result(TESTRES_ABORTED);
        RaiseTestCompletion(t->Name(), TESTRES_ABORTED);
        continue;
      }
      t->result(TESTRES_RUNNING);
      t->StartDate(hvx::clock().now());
      pump().processEvents();
      // A pause requested between tests is handed to this test's tester, if one is already held,
      // before its runner starts.
      HandPauseTo(RunningTester());
      RunOne(t);
      // This runs for every test, so no test leaves its turn still marked Running.
      SettleRunningTest(*t);
      t->EndDate(hvx::clock().now());
    }
  } catch (...) {
    hvx::ErrorInfo error = hvx::currentErrorInfo();
    ShowRunnerError("ExecuteTests", error);
    // The run ends here; the test in hand does not stay "Running".
    if (mvaroCurrentTest) SettleRunningTest(*mvaroCurrentTest);
  }

  // A failed or throwing free is reported in a box, but the tester is released either way.
  if (mvaroMemory) {
    bool freed = false;
    try {
      freed = mvaroMemory->FreeAllocatedMem4Test();
    } catch (...) {
      freed = false;  // the clean-up goes on whatever the tester does
    }
    if (!freed) {
      std::string title = "Error";
      std::string text = mvaroMemory->GetEntireErrorDescription();
      ShowMessage(title, text, userInterface());
    }
    Release(mvaroMemory);
  }
  // The run's pause state and test count are reset, so the next run starts unpaused and counts its
  // own queue.
  ReleaseTesters();
  mvarblnPause = false;
  pausedTesters_.clear();
  mvarlngTestsNo = -1;
  return false;
}

void CTestMain::RunOne(const std::shared_ptr<CTest>& t) {
  switch (t->ComponentType()) {
    case CT_CPU: TestCPU(*t); break;
    case CT_MEM: TestMemory(*t); break;
    case CT_FDD:
    case CT_HDD:
    case CT_CD: TestDrive(*t); break;
    case CT_VideoCARD: TestVideo(*t); break;
    case CT_SOUNDCARD: TestSound(*t); break;
    case CT_MONITOR: TestMonitor(*t); break;
    case CT_KEYBOARD: RunKeyboardTest(*t); break;
    case CT_Mouse: RunMouseTest(*t); break;
    case CT_Serial: TestSerial(*t); break;
    case CT_NETCARD: TestNETCARDS(*t); break;
    case CT_USB: TestUSB(*t); break;
    default: break;  // no runner for this kind
  }
}

// A test must not stay "Running" once its turn is over: a runner that returned without a
// verdict (its error path, a code that leads to nothing, a memory test that found bad
// memory, a component kind without a runner) ends the test as an error, through the same
// rule as a tester's own completion.
void CTestMain::SettleRunningTest(CTest& t) {
  // A test that already has a verdict is left alone.
  if (t.result() != TESTRES_RUNNING) return;
  std::string name = t.Name();
  OnTesterCompletion(name, TESTRES_ERROR);
}

void CTestMain::ReleaseTesters() {
  Release(mvaroProcessor);
  Release(mvaroDrive);
  Release(mvaroMonitor);
  Release(mvaroSoundCard);
  Release(mvaroVideoCard);
  Release(mvaroSerial);
  // The current test is cleared here, so relay completions arriving after the run no longer set
  // any test's result.
  mvaroCurrentTest.reset();
  Release(mvaroNetCard);
}

}  // namespace hvxtest
