#pragma once
// One table per runner: what the queue holds, and the exact timeline of the runner's tester
// calls, message pumps and overall-progress events, with the message boxes it shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/testlib/engine/engine_fixture.h"

namespace hvxtest::fakes {

struct RunnerCase {
  const char* label;
  std::function<void(EngineTest&)> setup;  // builders, parameter changes, tester scripts
  std::string tag;                         // the tester whose calls the timeline shows
  std::vector<std::string> timeline;       // its calls, "pump" and "overall(n)", in order
  std::vector<std::string> boxes;          // "title: text"
};

class RunnerTable : public EngineTest, public ::testing::WithParamInterface<RunnerCase> {
 protected:
  void RunAndCheck() {
    const auto& c = GetParam();
    c.setup(*this);
    engine->ExecuteTests();
    std::vector<std::string> timeline;
    for (const auto& line : journal.lines())
      if (line == "pump" || line.rfind("overall(", 0) == 0 || line.rfind(c.tag + ".", 0) == 0)
        timeline.push_back(line);
    EXPECT_EQ(timeline, c.timeline);
    EXPECT_EQ(Boxes(), c.boxes);
  }
};

// Changes a parameter of the queued test at `index` (1-based).
inline void SetParam(EngineTest& t, int32_t index, const std::string& key, Variant value) {
  t.engine->Tests()->ItemByIdx(index)->Parameters()->ItemByKey(key)->Value(std::move(value));
}

inline std::string CaseName(const ::testing::TestParamInfo<RunnerCase>& info) { return info.param.label; }

}  // namespace hvxtest::fakes
