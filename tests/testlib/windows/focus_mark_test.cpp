// The focus mark in the test windows, measured on rendered pixels with the program's style: every
// control Tab reaches rings itself by 3:1 or more when it takes the keyboard, and a window opens
// with the mark the keys show.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/qt/focus_mark.h"
#include "testlib/windows/frm_keyboard.h"
#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/frm_mouse_drag_drop.h"
#include "testlib/windows/frm_mouse_movement.h"
#include "tests/support/focus_mark_probe.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

struct Window {
  const char* name;
  FormHost::FormMaker make;
  bool keysAreTheTest;   // the window counts every key pressed: Tab is one of them
};

template <class Form>
FormHost::FormMaker maker() {
  return [](std::shared_ptr<FormState> state, QWidget* owner) { return new Form(state, owner); };
}

const Window kWindows[] = {
    {"Keyboard", maker<KeyboardForm>(), true},
    {"Mouse clicks",
     [](std::shared_ptr<FormState> state, QWidget* owner) {
       return new MouseClicksForm(state, owner, [] { return 3; });
     },
     false},
    {"Mouse movement", maker<MouseMovementForm>(), false},
    {"Mouse drag and drop", maker<MouseDragDropForm>(), false},
};

class FocusMark : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    hvx::platform::qt::useProgramFocusMark();
    QApplication::setCursorFlashTime(0);   // a caret that does not blink between two pictures
  }

  // Opens the window through its host, as the engine does, and waits until it holds the keyboard.
  static TestForm* open(FormHost& host) {
    host.open();
    TestForm* form = host.form();
    if (form != nullptr && !QTest::qWaitForWindowActive(form, 30000)) return nullptr;
    return form;
  }
  static void close(FormHost& host) {
    if (host.form() != nullptr) host.form()->close();
    Settle();
  }
};

TEST_F(FocusMark, EveryControlOfEveryWindowRingsItselfWhenItTakesTheKeyboard) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    FormHost host(w.make);
    TestForm* form = open(host);
    ASSERT_NE(form, nullptr) << "the window never became active";
    EXPECT_GT(hvx::testsupport::expectEveryControlRinged(form), 0) << "no control takes the keyboard";
    close(host);
  }
}

TEST_F(FocusMark, AWindowOpensWithTheMarkTheKeysShow) {
  for (const Window& w : kWindows) {
    if (w.keysAreTheTest) continue;
    SCOPED_TRACE(w.name);
    FormHost host(w.make);
    TestForm* form = open(host);
    ASSERT_NE(form, nullptr) << "the window never became active";
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the window opens with no control holding the keyboard";
    SCOPED_TRACE(hvx::testsupport::describe(QApplication::focusWidget()));
    EXPECT_EQ(hvx::testsupport::pixelsTabAndBackChange(form), 0);
    close(host);
  }
}

}  // namespace
}  // namespace hvxtest::windows::testing
