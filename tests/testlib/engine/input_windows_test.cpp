// Keyboard and mouse tests: the engine shows their windows and turns FormResult into a result.
#include <gtest/gtest.h>

#include "tests/testlib/engine/engine_fixture.h"

namespace hvxtest::fakes {
namespace {

using Lines = std::vector<std::string>;

// Sentinel that tells windowUser to leave FormResult unset.
constexpr int32_t kNoVerdict = -99;  // the user closes the window without a verdict

// One row per window outcome: the kind and mouse code to queue, what the user leaves in
// FormResult, and the windows shown, events and stored result expected.
struct WindowCase {
  const char* label;
  EnumComponentType type;
  int32_t code;
  int32_t userVerdict;  // what the window leaves in FormResult, or kNoVerdict
  Lines shown;          // windows shown, as the fake window journals them
  Lines events;         // what the client receives
  EnumTestResult result;
};

class WindowBranches : public EngineTest, public ::testing::WithParamInterface<WindowCase> {};

// Only one test is queued, so Queued(1) is the one whose result is checked.
TEST_P(WindowBranches, EventsAndResultFollowTheWindowsVerdict) {
  const auto& c = GetParam();
  if (c.type == CT_KEYBOARD) {
    engine->AddKeyboardTest();
  } else {
    engine->AddMouseTest(c.code);
  }
  // Capturing c by reference is valid because the parameter returned by GetParam outlives the run.
  windowUser = [&c](FakeTestWindow& w) {
    if (c.userVerdict != kNoVerdict) w.FormResult(c.userVerdict);
  };
  engine->ExecuteTests();
  Lines shown;
  // Keeps only the lines the fake windows journal, which begin with their frm names.
  for (const auto& line : journal.lines())
    if (line.rfind("frm", 0) == 0) shown.push_back(line);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(Events(), c.events);
  EXPECT_EQ(Queued(1)->result(), c.result);
}


// In each row, the completion codes 3, 5 and 2 stand beside TESTRES_OK, TESTRES_ABORTED and
// TESTRES_ERROR. A keyboard pass sends an empty status after its completion. A mouse pass sends
// the empty status before its completion and overall lines. A cancelled or verdict-less window
// sends no empty status at all. Mouse codes 1, 2 and 4 pick the movement, clicks and drag-and-drop
// windows, and code 3 picks none.
INSTANTIATE_TEST_SUITE_P(
    Engine, WindowBranches,
    ::testing::Values(
        WindowCase{"KeyboardCompleted", CT_KEYBOARD, 1, 1, {"frmKeyboard.Show(FormResult 0)"},
                   {R"(status("Keyboard Test - Keys", "N/A", "", 100))", "overall(100)",
                    R"(completion("Keyboard Test - Keys", 3))", R"(status("", "", "", 100))"},
                   TESTRES_OK},
        WindowCase{"KeyboardCancelled", CT_KEYBOARD, 1, 2, {"frmKeyboard.Show(FormResult 0)"},
                   {R"(status("Keyboard Test - Keys", "N/A", "", 100))", "overall(100)",
                    R"(completion("Keyboard Test - Keys", 5))"},
                   TESTRES_ABORTED},
        // Only 1 counts as passed: a window closed without a verdict is not a pass.
        WindowCase{"KeyboardClosedWithoutVerdict", CT_KEYBOARD, 1, kNoVerdict, {"frmKeyboard.Show(FormResult 0)"},
                   {R"(status("Keyboard Test - Keys", "N/A", "", 100))", "overall(100)",
                    R"(completion("Keyboard Test - Keys", 5))"},
                   TESTRES_ABORTED},
        WindowCase{"MouseMovementCompleted", CT_Mouse, 1, 1, {"frmMouseMovementTest.Show(FormResult 0)"},
                   {R"(status("Mouse Test - Movement", "N/A", "", 100))", R"(status("", "", "", 100))",
                    R"(completion("Mouse Test - Movement", 3))", "overall(100)"},
                   TESTRES_OK},
        WindowCase{"MouseClicksCancelled", CT_Mouse, 2, 2, {"frmMouseClicksTest.Show(FormResult 0)"},
                   {R"(status("Mouse Test - Clicks", "N/A", "", 100))", R"(completion("Mouse Test - Clicks", 5))",
                    "overall(100)"},
                   TESTRES_ABORTED},
        WindowCase{"MouseDragDropCompleted", CT_Mouse, 4, 1, {"frmMouseDragDropTest.Show(FormResult 0)"},
                   {R"(status("Mouse Test - Drag and Drop", "N/A", "", 100))", R"(status("", "", "", 100))",
                    R"(completion("Mouse Test - Drag and Drop", 3))", "overall(100)"},
                   TESTRES_OK},
        WindowCase{"MouseOddValueIsNoPass", CT_Mouse, 1, 7, {"frmMouseMovementTest.Show(FormResult 0)"},
                   {R"(status("Mouse Test - Movement", "N/A", "", 100))", R"(completion("Mouse Test - Movement", 5))",
                    "overall(100)"},
                   TESTRES_ABORTED},
        // A code that names no window runs no test and cannot pass.
        WindowCase{"MouseCodeWithoutWindow", CT_Mouse, 3, 1, {},
                   {R"(status("", "N/A", "", 100))", R"(completion("", 2))", "overall(100)"}, TESTRES_ERROR}),
    [](const auto& info) { return std::string(info.param.label); });

// Two keyboard tests show the same window kind twice. Both shows journal FormResult 0, so the 1
// left by the first show does not carry into the second, and the second test ends aborted.
TEST_F(EngineTest, EveryShowStartsWithoutTheLastVerdict) {
  engine->AddKeyboardTest();
  engine->AddKeyboardTest();
  int shows = 0;
  windowUser = [&shows](FakeTestWindow& w) {
    if (++shows == 1) w.FormResult(1);  // the second time the user closes it without a verdict
  };
  engine->ExecuteTests();
  EXPECT_EQ(journal.starting("frmKeyboard"),
            (Lines{"frmKeyboard.Show(FormResult 0)", "frmKeyboard.Show(FormResult 0)"}));
  EXPECT_EQ(Queued(1)->result(), TESTRES_OK);
  EXPECT_EQ(Queued(2)->result(), TESTRES_ABORTED);
  // One modal show per queued keyboard test.
  EXPECT_EQ(ui.modalShows(), 2);
}

// All three mouse tests pass. Overall is the finished share, rounded: 1/3 gives 33, 2/3 gives 67
// and 3/3 gives 100.
TEST_F(EngineTest, MouseProgressIsTheRunsOverallProgress) {
  engine->AddMouseTest(1);
  engine->AddMouseTest(2);
  engine->AddMouseTest(4);
  windowUser = [](FakeTestWindow& w) { w.FormResult(1); };
  engine->ExecuteTests();
  EXPECT_EQ(journal.starting("overall("), (Lines{"overall(33)", "overall(67)", "overall(100)"}));
}

// An empty maker makes window creation fail. The engine shows error 429, marks the keyboard test
// as error and stops the run. The queued drive test therefore never gets a tester and stays not
// started.
TEST_F(EngineTest, WindowThatCannotBeMadeEndsTheRun) {
  factory.setWindowMaker(TestWindowKind::Keyboard, {});
  engine->AddKeyboardTest();
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->ExecuteTests();
  EXPECT_EQ(Boxes(), Lines{"Halvex: [frmTest.ExecuteTests] Error: 429 - Can't create object frmKeyboard"});
  EXPECT_EQ(Events(), (Lines{R"(status("Keyboard Test - Keys", "N/A", "", 100))",
                             R"(completion("Keyboard Test - Keys", 2))"}));
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
  EXPECT_TRUE(drives_.empty());
  EXPECT_EQ(Queued(2)->result(), TESTRES_NOTSTARTED);
}

}  // namespace
}  // namespace hvxtest::fakes
