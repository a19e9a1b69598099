#pragma once
// One list of what happened in a test, in order: a tester's or the engine's events as lines
// ("status|name|parameters|log|percent", "completion|name|result", "comment|text",
// "overall|value") and the marks a test adds itself (calls of a fake library, "pause").
#include <memory>
#include <string>
#include <vector>

#include "testlib/engine/test_main_events.h"
#include "testlib/testers/tester_events.h"

namespace hvx::testsupport {

using Lines = std::vector<std::string>;

inline std::string Status(const std::string& name, const std::string& parameters, const std::string& log,
                          int percent) {
  return "status|" + name + "|" + parameters + "|" + log + "|" + std::to_string(percent);
}
inline std::string Completion(const std::string& name, int result) {
  return "completion|" + name + "|" + std::to_string(result);
}
inline std::string Comment(const std::string& text) { return "comment|" + text; }
inline std::string Overall(int value) { return "overall|" + std::to_string(value); }

class EventLog : public hvxtest::ITesterEvents, public hvxtest::ITestMainEvents {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  const Lines& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // The lines that begin with `prefix` ("status|", "completion|").
  Lines starting(const std::string& prefix) const {
    Lines out;
    for (const auto& line : lines_)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    add(Status(Name, Parameters, Log, Percent));
  }
  void TestCompletion(std::string& Name, int32_t result) override { add(Completion(Name, result)); }
  void LogComment(std::string& Name) override { add(Comment(Name)); }
  void TestsOverallProgress(int32_t lngValue) override { add(Overall(lngValue)); }

 private:
  Lines lines_;
};

}  // namespace hvx::testsupport
