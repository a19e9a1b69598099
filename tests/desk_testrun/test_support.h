#pragma once
// Shared pieces of the test-window tests: a clock the tests move, a scratch folder, file
// reading, and an engine that plays a script of events.
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desk/testrun/test_engine.h"
#include "runtime/clock.h"
#include "runtime/date.h"

namespace hvx::desk::testing {

// A clock that stands still until the test moves it: its date and, apart, its steady time.
class SteppedClock : public IClock {
 public:
  explicit SteppedClock(DateTime at) : at_(at) {}
  DateTime now() const override { return at_; }
  std::chrono::steady_clock::time_point steadyNow() const override { return steady_; }
  void advance(int64_t seconds) { at_ = addSeconds(at_, seconds); }
  void advanceSteady(std::chrono::steady_clock::duration by) { steady_ += by; }

 private:
  DateTime at_;
  std::chrono::steady_clock::time_point steady_{};
};

// Installs a clock for one test and puts the system's back afterwards.
class ScopedClock {
 public:
  explicit ScopedClock(IClock& clock) { setClock(&clock); }
  ~ScopedClock() { setClock(nullptr); }
};

// Thursday, 7 March 2024, 14:05:09.
inline DateTime runStart() { return DateTime{2024, 3, 7, 14, 5, 9}; }

// A fresh, empty folder under the test program's data folder.
inline std::filesystem::path scratchFolder(const std::string& name) {
  const char* data = std::getenv("HVX_DATA_DIR");
  std::filesystem::path folder = std::filesystem::path(data ? data : "/tmp") / "scratch" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An engine whose run plays a script: each step may raise events through the attached sink
// or act on the window as a user would; messages are pumped between the steps as the real
// engine does. It records what the window asked of it.
class ScriptedEngine final : public ITestEngine {
 public:
  using Step = std::function<void(ScriptedEngine&)>;

  void then(Step step) { script_.push_back(std::move(step)); }

  bool ExecuteTests() override {
    calls.push_back("Execute");
    for (Step& step : script_) {
      step(*this);
      QCoreApplication::processEvents();
    }
    return false;
  }
  void PauseTests() override { calls.push_back("Pause"); }
  void ResumeTests() override { calls.push_back("Resume"); }
  void AbortTests() override { calls.push_back("Abort"); }
  void EventSink(hvxtest::ITestMainEvents* sink) override { sink_ = sink; }
  hvxtest::ITestMainEvents* sink() const { return sink_; }

  // The engine's four events.
  void status(std::string name, std::string parameters, std::string log, int32_t percent) {
    if (sink_) sink_->TestStatusInformation(name, parameters, log, percent);
  }
  void completion(std::string name, int32_t result) {
    if (sink_) sink_->TestCompletion(name, result);
  }
  void comment(std::string text) {
    if (sink_) sink_->LogComment(text);
  }
  void overall(int32_t value) {
    if (sink_) sink_->TestsOverallProgress(value);
  }

  std::vector<std::string> calls;

 private:
  std::vector<Step> script_;
  hvxtest::ITestMainEvents* sink_ = nullptr;
};

}  // namespace hvx::desk::testing
