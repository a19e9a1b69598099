#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/clock.h"
#include "runtime/collection.h"
#include "runtime/export.h"
#include "testlib/model/enums.h"

namespace hvxtest {

// The message log of one test run of a tester: stamped lines at start, pause, resume and end,
// free lines in between. Stamps come from hvx::clock(). Properties: P() reads, P(value) writes.
class HVX_EXPORT CTestLog {
 public:
  CTestLog();

  // Free number for the owner.
  int32_t ID() const { return id_; }
  void ID(int32_t value) { id_ = value; }

  // "[" + label + "] Error Code " + number + ": " + description. Nothing records an error in
  // a log, so this is always "[] Error Code 0: ".
  std::string GetEntireErrorDescription() const;

  const std::string& Name() const { return name_; }
  void Name(std::string value) { name_ = std::move(value); }

  const hvx::DateTime& StartDate() const { return startDate_; }
  void StartDate(const hvx::DateTime& value) { startDate_ = value; }
  const hvx::DateTime& EndDate() const { return endDate_; }
  void EndDate(const hvx::DateTime& value) { endDate_ = value; }

  EnumTestResult result() const { return result_; }
  void result(EnumTestResult value) { result_ = value; }

  // The lines, oldest first, addressed from 1. StartTest replaces the collection, so a
  // reference taken earlier keeps the earlier lines.
  std::shared_ptr<const hvx::Collection<std::string>> Messages() const { return messages_; }

  void Add2Messages(const std::string& strLog);
  // Drops earlier lines; "Test name: <strName>" (only when strName is not empty), then
  // "Test started at <stamp>"; result := TESTRES_RUNNING.
  void StartTest(const std::string& strName = "");
  // result := TESTRES_PAUSED; "Test paused at <stamp>".
  void PauseTest();
  // result := TESTRES_RUNNING; "Test resumed at <stamp>".
  void ResumeTest();
  // result := enmRes; EndDate := now; "Test ended at <stamp>".
  void EndTest(EnumTestResult enmRes);

 private:
  int32_t id_ = 0;
  int32_t errorNumber_ = 0;
  std::string errorDescription_;
  std::string errorLabel_;
  std::string name_;
  hvx::DateTime startDate_;
  hvx::DateTime endDate_;
  EnumTestResult result_ = TESTRES_NOTSTARTED;
  std::shared_ptr<hvx::Collection<std::string>> messages_;
};

}  // namespace hvxtest
