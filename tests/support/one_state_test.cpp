// A reading of a machine that changes, compared only with the view of it that held still
// around it.
#include "tests/support/one_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hvx::testsupport {
namespace {

// A machine whose state is a number that changes after the reads listed in `changesAfter`
// (counted over every read, the program's and the other view's).
struct Machine {
  std::vector<int> changesAfter;
  int reads = 0;
  int state = 0;
  int read() {
    const int now = state;
    ++reads;
    for (int at : changesAfter) state += at == reads ? 1 : 0;
    return now;
  }
};

TEST(OneState, OnlyAProgramReadingThatTheOtherViewEnclosesIsCompared) {
  const struct {
    const char* what;
    std::vector<int> changesAfter;
    bool held;
  } cases[] = {
      {"a machine that holds still", {}, true},
      {"a change right after the other view was read", {1}, true},
      {"a change right after the program read", {2}, true},
      {"a change around each of the first tries", {1, 4, 7, 10}, true},
      {"a change around every try", {1, 4, 7, 10, 13, 16}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine{c.changesAfter};
    const auto state = readOneState([&] { return machine.read(); }, [&] { return machine.read(); }, 6);
    ASSERT_EQ(state.has_value(), c.held);
    if (state) {
      EXPECT_EQ(state->program, state->other) << "the program's reading and the view it is compared with are one state";
    }
  }
}

}  // namespace
}  // namespace hvx::testsupport
