/*
 * Keeps one test's running log. StartTest clears the error fields, stamps the start time and
 * begins a fresh message list. PauseTest, ResumeTest and EndTest each set the result and append
 * one time-stamped line, with no check of the current result. GetEntireErrorDescription joins
 * label, number and text as "[label] Error Code 5: text".
 */
#include "testlib/model/ctest_log.h"

#include "runtime/date_format.h"

namespace hvxtest {

CTestLog::CTestLog() : messages_(std::make_shared<hvx::Collection<std::string>>()) {}

std::string CTestLog::GetEntireErrorDescription() const {
  return "[" + errorLabel_ + "] Error Code " + std::to_string(errorNumber_) + ": " + errorDescription_;
}

void CTestLog::Add2Messages(const std::string& strLog) { messages_->add(strLog); }

void CTestLog::StartTest(const std::string& strName) {
  errorNumber_ = 0;
  errorDescription_.clear();
  errorLabel_.clear();
  startDate_ = hvx::clock().now();
  // A new collection, not a cleared one: anyone still holding the earlier collection keeps the
  // previous run's messages.
  messages_ = std::make_shared<hvx::Collection<std::string>>();
  if (!strName.empty()) messages_->add("Test name: " + strName);
  messages_->add("Test started at " + hvx::logStamp(startDate_));
  result_ = TESTRES_RUNNING;
}

void CTestLog::PauseTest() {
  result_ = TESTRES_PAUSED;
  messages_->add("Test paused at " + hvx::logStamp(hvx::clock().now()));
}

void CTestLog::ResumeTest() {
  result_ = TESTRES_RUNNING;
  messages_->add("Test resumed at " + hvx::logStamp(hvx::clock().now()));
}

void CTestLog::EndTest(EnumTestResult enmRes) {
  result_ = enmRes;
  endDate_ = hvx::clock().now();
  messages_->add("Test ended at " + hvx::logStamp(endDate_));
}

}  // namespace hvxtest
