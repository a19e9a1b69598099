// The focus mark in the batch window, the manual test windows and the run's window, measured on rendered pixels:
// every control Tab reaches rings itself by 3:1 or more when it takes the keyboard, the current
// line of the tests' tree as well, and a window opens with the mark the keys show.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/manual/frm_test_cpu.h"
#include "desk/testrun/manual/frm_test_drv.h"
#include "desk/testrun/manual/frm_test_mem.h"
#include "platform/qt/focus_mark.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/desk_batch/modal_box_ui.h"
#include "tests/support/focus_mark_probe.h"

namespace hvx::desk {
namespace {

class FocusMark : public testing::BatchWindow {
 protected:
  static void SetUpTestSuite() {
    platform::qt::useProgramFocusMark();
    QApplication::setCursorFlashTime(0);   // a caret that does not blink between two pictures
  }

  ManualWindowServices manual() {
    ManualWindowServices s;
    s.hardware = &machine_;
    s.runWindow = [](QWidget*, const std::shared_ptr<hvxtest::CTestMain>&, const TestRunOptions&) {
      return std::string();
    };
    return s;
  }

  struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
  };
  std::vector<Window> windows() {
    return {
        {"Batch file", [this] { return std::unique_ptr<QWidget>(open()); }},
        {"Memory test", [this] { return std::unique_ptr<QWidget>(new frmTestMem(manual())); }},
        {"Drive test", [this] { return std::unique_ptr<QWidget>(new frmTestDRV(manual())); }},
        {"Processor test", [this] { return std::unique_ptr<QWidget>(new frmTestCPU(manual())); }},
        {"Test run", [] { return std::unique_ptr<QWidget>(new frmTest); }},
    };
  }

  static void show(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::ModalBoxUi::kActivationMs));
  }
};

TEST_F(FocusMark, EveryControlOfEveryWindowRingsItselfWhenItTakesTheKeyboard) {
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QWidget> window = w.make();
    show(*window);
    EXPECT_GT(testsupport::expectEveryControlRinged(window.get()), 0) << "no control takes the keyboard";
    window->close();
  }
}

TEST_F(FocusMark, AWindowOpensWithTheMarkTheKeysShow) {
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QWidget> window = w.make();
    show(*window);
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the window opens with no control holding the keyboard";
    SCOPED_TRACE(testsupport::describe(QApplication::focusWidget()));
    EXPECT_EQ(testsupport::pixelsTabAndBackChange(window.get()), 0);
    window->close();
  }
}

}  // namespace
}  // namespace hvx::desk
