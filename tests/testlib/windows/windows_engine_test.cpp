// The engine shows the real keyboard and mouse windows through the Qt user interface; a
// scripted user drives each window it finds open and the engine records the verdicts.
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/qt/qt_ui.h"
#include "testlib/engine/test_main.h"
#include "testlib/windows/frm_keyboard.h"
#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/frm_mouse_drag_drop.h"
#include "testlib/windows/frm_mouse_movement.h"
#include "testlib/windows/install_input_windows.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

// What the user does with one window; it is found open while the engine waits in the show.
using UserScript = std::function<void(TestForm& form)>;

// The constructor installs the four windows into factory_ and describes a three-button mouse, so
// ClickThrough's middle click is needed. A 5 ms timer then drives the scripted user while the
// engine waits. The destructor stops and disconnects the timer before the members go, since its
// lambda captures this.
class WindowsThroughEngine : public ::testing::Test {
 protected:
  WindowsThroughEngine() {
    App();
    InstallInputTestWindows(factory_);
    disc_.Describe("<MICE><BUTTONSNO>3</BUTTONSNO></MICE>");
    engine_ = CTestMain::Create(EngineServices{&factory_, nullptr, &ui_, nullptr, nullptr});
    // The user looks for a newly opened test window now and then, like a person would.
    connect_ = QObject::connect(&userTimer_, &QTimer::timeout, [this] { ActOnOpenWindow(); });
    userTimer_.start(5);
  }
  ~WindowsThroughEngine() override {
    userTimer_.stop();
    QObject::disconnect(connect_);
    factory_.reset();
    Settle();
  }

  // Acts on at most one window per tick: the first visible, loaded test form that is not
  // lastForm_, so a window already handled is not scripted twice. When the scripts run out, a
  // shown window is simply closed.
  void ActOnOpenWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TestForm*>(widget);
      if (form == nullptr || !form->isVisible() || form->unloaded() || form == lastForm_) continue;
      lastForm_ = form;
      shown_.push_back(form->objectName());
      if (scripts_.empty()) {
        form->close();
        return;
      }
      UserScript script = std::move(scripts_.front());
      scripts_.pop_front();
      script(*form);
      return;
    }
  }

  // The engine's tests are indexed from 1 to Count.
  std::vector<EnumTestResult> Results() const {
    std::vector<EnumTestResult> results;
    for (int32_t i = 1; i <= engine_->Tests()->Count(); ++i) results.push_back(engine_->Tests()->ItemByIdx(i)->result());
    return results;
  }

  TesterFactory factory_;
  FakeMiceDisc disc_;
  hvx::platform::qt::QtUi ui_;
  std::shared_ptr<CTestMain> engine_;
  QTimer userTimer_;
  QMetaObject::Connection connect_;
  std::deque<UserScript> scripts_;
  QPointer<TestForm> lastForm_;
  std::vector<QString> shown_;
};

// Taps kernel keys 1 to 83 and then the listed extra numbers, with no Qt key set. It stops once
// the form unloads, so no tap goes to a finished window.
void PressEveryKey(TestForm& form) {
  std::vector<uint32_t> keys;
  for (uint32_t k = 1; k <= 83; ++k) keys.push_back(k);
  for (uint32_t k : {87u, 88u, 97u, 98u, 99u, 100u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 110u, 111u, 119u})
    keys.push_back(k);
  for (uint32_t key : keys) {
    if (form.unloaded()) return;
    Tap(&form, {key});
  }
}

// Valid only on the keyboard window, because of the cast.
void Abort(TestForm& form) { static_cast<KeyboardForm&>(form).abortButton()->click(); }
void CloseBox(TestForm& form) { form.close(); }

void VisitSquares(TestForm& form) {
  auto& movement = static_cast<MouseMovementForm&>(form);
  for (QWidget* square : movement.squares()) QTest::mouseMove(square, square->rect().center());
}

void ClickThrough(TestForm& form) {
  QWidget* picture = static_cast<MouseClicksForm&>(form).picture();
  QTest::mouseClick(picture, Qt::LeftButton);
  QTest::mouseClick(picture, Qt::RightButton);
  DoubleClick(picture, Qt::LeftButton);
  QTest::mouseClick(picture, Qt::MiddleButton);  // the described mouse has three buttons
}

void Escape(TestForm& form) { QTest::keyClick(&form, Qt::Key_Escape); }

// Six tests meet six scripts in order, and the shown names confirm the window each show used.
// Pressing every key, visiting the squares and clicking through give OK. Abort, Esc on the
// drag-and-drop window and the close box give ABORTED.
TEST_F(WindowsThroughEngine, EachWindowsVerdictBecomesItsTestsResult) {
  engine_->AddKeyboardTest();
  engine_->AddKeyboardTest();
  engine_->AddMouseTest(1);
  engine_->AddMouseTest(2);
  engine_->AddMouseTest(4);
  engine_->AddKeyboardTest();
  scripts_ = {PressEveryKey, Abort, VisitSquares, ClickThrough, Escape, CloseBox};
  engine_->ExecuteTests();
  EXPECT_EQ(shown_, (std::vector<QString>{"frmKeyboard", "frmKeyboard", "frmMouseMovementTest", "frmMouseClicksTest",
                                          "frmMouseDragDropTest", "frmKeyboard"}));
  EXPECT_EQ(Results(), (std::vector<EnumTestResult>{TESTRES_OK, TESTRES_ABORTED, TESTRES_OK, TESTRES_OK,
                                                    TESTRES_ABORTED, TESTRES_ABORTED}));
}

TEST_F(WindowsThroughEngine, APassedWindowShownAgainStartsCancelled) {
  // The shared keyboard window passes once; the next show of it is closed with nothing done.
  engine_->AddKeyboardTest();
  engine_->AddKeyboardTest();
  // Reading 2 as the window appears shows it starts cancelled, so closing it with nothing done
  // aborts the second test.
  scripts_ = {PressEveryKey, [](TestForm& form) {
                EXPECT_EQ(form.FormResult(), 2);
                form.close();
              }};
  engine_->ExecuteTests();
  EXPECT_EQ(Results(), (std::vector<EnumTestResult>{TESTRES_OK, TESTRES_ABORTED}));
}

TEST(InputWindowsRegistrar, TheLibraryInstallsTheFourWindows) {
  for (TestWindowKind kind : {TestWindowKind::Keyboard, TestWindowKind::MouseMovement, TestWindowKind::MouseClicks,
                              TestWindowKind::MouseDragDrop}) {
    // This uses the factory's shared instance, not the fixture's factory_; each kind must come
    // back as a FormHost.
    auto window = TesterFactory::instance().TestWindow(kind);
    EXPECT_NE(dynamic_cast<FormHost*>(window.get()), nullptr) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace hvxtest::windows::testing
