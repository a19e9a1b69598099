#pragma once
// The contract every tester follows: recorded error, pause / resume / abort flags, the optional
// test log, the result field, the three events, the pause-and-abort poll and the error path of
// a test method.
//
// Property convention: a property P is read with P() and written with P(value).
//
// How a tester is put together:
//   - The engine's tester interfaces derive from ITesterContract *virtually*:
//       class IMonitor : public virtual hvxtest::ITesterContract { ... };
//   - A concrete tester derives from its interface and from TesterContract, which supplies the
//     contract members (the shared virtual base makes them the final overriders):
//       class CMonitor : public IMonitor, public hvxtest::TesterContract {
//        public: CMonitor() : TesterContract("CMonitor") {} ... };
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/error.h"
#include "runtime/export.h"
#include "testlib/model/ctest_log.h"
#include "testlib/model/enums.h"
#include "testlib/testers/tester_events.h"

namespace hvxtest {

class HVX_EXPORT ITesterContract {
 public:
  virtual ~ITesterContract() = default;

  // When True a test method keeps a fresh CTestLog of its run.
  virtual bool CreateLog() const = 0;
  virtual void CreateLog(bool value) = 0;
  // "[" + class tag + "." + recorded label + "] Error Code " + number + ": " + description.
  virtual std::string GetEntireErrorDescription() const = 0;
  // Records the pending run-time error (the one being handled where the call is made; number
  // 0 and "" when there is none) and strErrorProc as the label.
  virtual void RecordError(const std::string& strErrorProc) = 0;
  // Records the given error, for callers that carry it from elsewhere (a native library's
  // last error, an error caught earlier).
  virtual void RecordError(const std::string& strErrorProc, const hvx::ErrorInfo& error) = 0;
  virtual EnumTestResult TestResult() const = 0;
  // Flags only; a running test method sees them at its next poll.
  virtual void PauseTest() = 0;
  virtual void ResumeTest() = 0;
  virtual void AbortTest() = 0;

  // Where the tester's events go. Held weakly; kept alive while one event runs.
  virtual void setEventSink(std::weak_ptr<ITesterEvents> sink) = 0;
};

class HVX_EXPORT TesterContract : public virtual ITesterContract {
 public:
  // classTag is the tag of the error text: the class name, "CSound" for the sound tester.
  explicit TesterContract(std::string classTag);
  ~TesterContract() override;

  bool CreateLog() const override { return createLog_; }
  void CreateLog(bool value) override { createLog_ = value; }
  std::string GetEntireErrorDescription() const override;
  void RecordError(const std::string& strErrorProc) override;
  void RecordError(const std::string& strErrorProc, const hvx::ErrorInfo& error) override;
  EnumTestResult TestResult() const override { return result_; }
  void PauseTest() override { pause_ = true; }
  void ResumeTest() override { pause_ = false; }
  void AbortTest() override { abort_ = true; }
  void setEventSink(std::weak_ptr<ITesterEvents> sink) override { sink_ = std::move(sink); }

  const std::string& ClassTag() const { return tag_; }

 protected:
  // --- state ---
  bool PauseFlag() const { return pause_; }
  bool AbortFlag() const { return abort_; }
  // The log of the running test; null unless CreateLog was True when the test began.
  const std::shared_ptr<CTestLog>& TestLog() const { return testLog_; }
  // Only testers that keep a verdict of their own (the memory main-patterns test) write it.
  void StoreTestResult(EnumTestResult value) { result_ = value; }
  void ResetErrorInfo();
  int32_t ErrorNumber() const { return errorNumber_; }
  const std::string& ErrorDescription() const { return errorDescription_; }
  const std::string& ErrorLabel() const { return errorLabel_; }

  // --- events (synchronous; a missing sink drops them) ---
  void RaiseTestStatusInformation(std::string Name, std::string Parameters, std::string Log, int32_t Percent);
  void RaiseTestCompletion(std::string Name, EnumTestResult result);
  void RaiseLogComment(std::string Name);

  // --- steps of a test method ---
  // Step 2: when CreateLog is True, a new CTestLog becomes the test log (else none).
  void OpenTestLog();
  // The pause-and-abort poll: logs an abort, pumps messages once, waits in the event loop
  // while paused (logging pause and resume), and returns the abort flag.
  bool PollPauseAbort();
  // Holds while the pause flag is set, waiting in the event loop, and writes the pause and
  // resume lines into the test log (when CreateLog is True). True when an abort ended the
  // wait; its end line is the caller's to write.
  bool WaitWhilePaused();
  // A failed unit of work: status (name, "", text, -1) and LogComment(text).
  void ReportFailedUnit(const std::string& name, const std::string& text);
  // The error path: RecordError(label, error), TestCompletion(name, TESTRES_ERROR), status
  // (name, "", GetEntireErrorDescription(), -1). Returns false, the method's result.
  bool TakeErrorPath(const std::string& name, const std::string& label, const hvx::ErrorInfo& error = {});
  // The normal end: status (name, "", "", 100), then TestCompletion with TESTRES_ABORTED when
  // the abort flag is set, else TESTRES_OK. Returns true.
  bool EndNormally(const std::string& name);

  // Runs one test method body under the error trap: any exception that leaves `work` takes
  // the error path with its number and description. `work` returns the method's result
  // (normally EndNormally(...) or TakeErrorPath(...)).
  template <typename Work>
  bool RunGuarded(const std::string& name, const std::string& label, Work&& work) {
    try {
      return work();
    } catch (...) {
      return TakeErrorPath(name, label, hvx::currentErrorInfo());
    }
  }

 private:
  std::string tag_;
  int32_t errorNumber_ = 0;
  std::string errorDescription_;
  std::string errorLabel_;
  bool pause_ = false;
  bool abort_ = false;
  bool createLog_ = false;
  EnumTestResult result_ = TESTRES_NOTSTARTED;
  std::shared_ptr<CTestLog> testLog_;
  std::weak_ptr<ITesterEvents> sink_;
};

}  // namespace hvxtest
