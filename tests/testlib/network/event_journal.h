#pragma once
// One journal of what a test run did: the tester's or the engine's events, in the order they
// came, between the marks the test's own actions add ("ping 1", "resume").
#include <memory>
#include <string>
#include <vector>

#include "testlib/engine/test_main_events.h"
#include "testlib/testers/tester_events.h"
#include "tests/support/event_log.h"

namespace hvxtest::testing {

class Journal {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }
  // The event lines only.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& line : lines_)
      if (line.rfind("status|", 0) == 0 || line.rfind("completion|", 0) == 0 || line.rfind("comment|", 0) == 0 ||
          line.rfind("overall|", 0) == 0)
        out.push_back(line);
    return out;
  }
  // Position of the first line equal to `line`, or -1.
  int find(const std::string& line) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i] == line) return static_cast<int>(i);
    return -1;
  }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

// Event lines in the shared test format.
using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Overall;
using hvx::testsupport::Status;

// The events of one tester.
class TesterRecorder : public ITesterEvents {
 public:
  explicit TesterRecorder(Journal& journal) : journal_(journal) {}
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    journal_.add(Status(Name, Parameters, Log, Percent));
  }
  void TestCompletion(std::string& Name, int32_t result) override { journal_.add(Completion(Name, result)); }
  void LogComment(std::string& Name) override { journal_.add(Comment(Name)); }

 private:
  Journal& journal_;
};

// The events of the engine, as its client sees them.
class EngineRecorder : public ITestMainEvents {
 public:
  explicit EngineRecorder(Journal& journal) : journal_(journal) {}
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    journal_.add(Status(Name, Parameters, Log, Percent));
  }
  void TestCompletion(std::string& Name, int32_t result) override { journal_.add(Completion(Name, result)); }
  void LogComment(std::string& Name) override { journal_.add(Comment(Name)); }
  void TestsOverallProgress(int32_t lngValue) override { journal_.add(Overall(lngValue)); }

 private:
  Journal& journal_;
};

}  // namespace hvxtest::testing
