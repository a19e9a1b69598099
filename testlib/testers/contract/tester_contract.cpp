#include "testlib/testers/contract/tester_contract.h"

#include "platform/message_pump.h"

namespace hvxtest {
namespace {

// How long one turn of the pause wait lets the event loop run before the flags are read again.
constexpr int32_t kPauseSliceMs = 50;

}  // namespace

TesterContract::TesterContract(std::string classTag) : tag_(std::move(classTag)) {}

TesterContract::~TesterContract() = default;

std::string TesterContract::GetEntireErrorDescription() const {
  return "[" + tag_ + "." + errorLabel_ + "] Error Code " + std::to_string(errorNumber_) + ": " + errorDescription_;
}

void TesterContract::RecordError(const std::string& strErrorProc) {
  RecordError(strErrorProc, hvx::pendingErrorInfo());
}

void TesterContract::RecordError(const std::string& strErrorProc, const hvx::ErrorInfo& error) {
  errorNumber_ = error.number;
  errorDescription_ = error.description;
  errorLabel_ = strErrorProc;
}

void TesterContract::ResetErrorInfo() {
  errorNumber_ = 0;
  errorDescription_.clear();
  errorLabel_.clear();
}

void TesterContract::RaiseTestStatusInformation(std::string Name, std::string Parameters, std::string Log,
                                                int32_t Percent) {
  if (auto sink = sink_.lock()) sink->TestStatusInformation(Name, Parameters, Log, Percent);
}

void TesterContract::RaiseTestCompletion(std::string Name, EnumTestResult result) {
  if (auto sink = sink_.lock()) sink->TestCompletion(Name, result);
}

void TesterContract::RaiseLogComment(std::string Name) {
  if (auto sink = sink_.lock()) sink->LogComment(Name);
}

void TesterContract::OpenTestLog() {
  testLog_ = createLog_ ? std::make_shared<CTestLog>() : nullptr;
}

bool TesterContract::PollPauseAbort() {
  // The log may be replaced by a handler while we pump; hold the one this poll writes to.
  const auto log = createLog_ ? testLog_ : nullptr;
  if (abort_ && log) log->EndTest(TESTRES_ABORTED);
  hvx::platform::messagePump().processEvents();
  if (pause_ && WaitWhilePaused() && log) log->EndTest(TESTRES_ABORTED);
  return abort_;
}

bool TesterContract::WaitWhilePaused() {
  if (!pause_) return false;
  const auto log = createLog_ ? testLog_ : nullptr;
  if (log) log->PauseTest();
  auto& pump = hvx::platform::messagePump();
  for (;;) {
    // Wait in the event loop, never spinning, until resumed or aborted.
    pump.wait(kPauseSliceMs);
    if (abort_) return true;
    if (!pause_) {
      // Every pause that ends without an abort gets its resume line.
      if (log) log->ResumeTest();
      return false;
    }
  }
}

void TesterContract::ReportFailedUnit(const std::string& name, const std::string& text) {
  RaiseTestStatusInformation(name, "", text, -1);
  RaiseLogComment(text);
}

bool TesterContract::TakeErrorPath(const std::string& name, const std::string& label, const hvx::ErrorInfo& error) {
  RecordError(label, error);
  RaiseTestCompletion(name, TESTRES_ERROR);
  RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
  return false;
}

bool TesterContract::EndNormally(const std::string& name) {
  RaiseTestStatusInformation(name, "", "", 100);
  RaiseTestCompletion(name, abort_ ? TESTRES_ABORTED : TESTRES_OK);
  return true;
}

}  // namespace hvxtest
