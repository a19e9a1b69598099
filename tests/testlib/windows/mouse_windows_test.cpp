// The three mouse test windows, offscreen, driven by synthesized moves, clicks and drops.
#include <QAccessible>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>

#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/frm_mouse_drag_drop.h"
#include "testlib/windows/frm_mouse_movement.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

// A host for one kind of mouse window, closed at the end of the test.
template <typename Form>
class MouseWindow {
 public:
  // App() aborts the program if the shared application does not exist, so it runs before any form
  // is built.
  explicit MouseWindow(FormHost::FormMaker maker) : host(std::move(maker)) { App(); }
  // Whatever window the host still holds is closed and its deletion run, so no window carries over
  // into the next test; the null check skips a host with no form.
  ~MouseWindow() {
    if (host.form() != nullptr) host.form()->close();
    Settle();
  }
  // The static_cast relies on the host's maker building a Form; callers that need the window check
  // for nullptr themselves.
  Form* Open() {
    host.open();
    return static_cast<Form*>(host.form());
  }
  FormHost host;
};

// Reads each row's state from its lblStep label and checks that the row's info and status labels
// agree, so one vector comparison covers all three columns. lblStepInfo and lblStepStatus must be
// at least as long as lblStep.
std::vector<bool> EnabledSteps(const StepLabels& steps) {
  std::vector<bool> enabled;
  for (size_t i = 0; i < steps.lblStep.size(); ++i) {
    const bool on = steps.lblStep[i]->isEnabled();
    EXPECT_EQ(steps.lblStepInfo[i]->isEnabled(), on);
    EXPECT_EQ(steps.lblStepStatus[i]->isEnabled(), on);
    enabled.push_back(on);
  }
  return enabled;
}

// --- Movement ---------------------------------------------------------------------------------

MouseWindow<MouseMovementForm> MovementWindow() {
  return MouseWindow<MouseMovementForm>(
      [](std::shared_ptr<FormState> state, QWidget* owner) { return new MouseMovementForm(state, owner); });
}

void MoveOver(QWidget* target) { QTest::mouseMove(target, target->rect().center()); }

// The result is set to 0 before opening, so reading 2 afterwards shows the load itself set it.
TEST(MouseMovementWindow, LoadsAtStepOneWithItsTexts) {
  auto window = MovementWindow();
  window.host.FormResult(0);
  MouseMovementForm* form = window.Open();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(window.host.FormResult(), 2);
  EXPECT_EQ(form->windowTitle(), "Mouse Movement Test");
  EXPECT_EQ(form->steps().lblStep[0]->text(), "Step 1.");
  EXPECT_EQ(form->steps().lblStepInfo[3]->text(),
            "- Please move the mouse pointer over the blue square in the image to your left.");
  EXPECT_EQ(form->steps().lblStepStatus[4]->text(), "- Not completed");
  // Five rows, and only step one's is enabled at load.
  EXPECT_EQ(EnabledSteps(form->steps()), (std::vector<bool>{true, false, false, false, false}));
}

// The squares must be entered in index order 0 to 4. Entering a square out of turn, or the current
// one again, leaves the step as it is. Only entering index 4 at step five closes the window with
// 1.
TEST(MouseMovementWindow, SquaresCountOnlyInTheirOrder) {
  auto window = MovementWindow();
  MouseMovementForm* form = window.Open();
  const auto& squares = form->squares();
  MoveOver(squares[1]);  // green before red
  MoveOver(form->field());
  EXPECT_EQ(form->currentStep(), 1);
  MoveOver(squares[0]);
  MoveOver(squares[0]);  // red again is no step
  EXPECT_EQ(form->currentStep(), 2);
  EXPECT_EQ(EnabledSteps(form->steps()), (std::vector<bool>{false, true, false, false, false}));
  MoveOver(squares[1]);
  MoveOver(squares[2]);
  MoveOver(squares[3]);
  EXPECT_TRUE(window.host.isOpen());  // partial progress does not pass
  EXPECT_EQ(window.host.FormResult(), 2);
  // The fifth square finishes the test: the window closes and the result becomes 1.
  MoveOver(squares[4]);
  EXPECT_FALSE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 1);
}

// --- Clicks -----------------------------------------------------------------------------------

struct ClickCase {
  const char* label;
  int32_t buttons;
  std::string script;  // L R M: clicks; D: left double click; d: right double click; m: middle double click
  int step;            // where the test stands after the script, 0 when completed
};

class MouseClicksWindow : public ::testing::TestWithParam<ClickCase> {};

// c refers to the parameter, which lives for the whole test, so capturing it by reference in the
// maker and in the button source stays valid for every load.
TEST_P(MouseClicksWindow, StepsFollowTheButtons) {
  const ClickCase& c = GetParam();
  MouseWindow<MouseClicksForm> window([&c](std::shared_ptr<FormState> state, QWidget* owner) {
    return new MouseClicksForm(state, owner, [&c] { return c.buttons; });
  });
  MouseClicksForm* form = window.Open();
  ASSERT_NE(form, nullptr);
  QWidget* picture = form->picture();
  // Openness is checked before each action, so a script that finishes early fails at its next
  // action instead of clicking a closed window's picture.
  for (char action : c.script) {
    ASSERT_TRUE(window.host.isOpen()) << "closed before '" << action << "'";
    switch (action) {
      case 'L': QTest::mouseClick(picture, Qt::LeftButton); break;
      case 'R': QTest::mouseClick(picture, Qt::RightButton); break;
      case 'M': QTest::mouseClick(picture, Qt::MiddleButton); break;
      case 'D': DoubleClick(picture, Qt::LeftButton); break;
      case 'd': DoubleClick(picture, Qt::RightButton); break;
      case 'm': DoubleClick(picture, Qt::MiddleButton); break;
      default: FAIL() << "unknown action " << action;
    }
  }
  // step 0 means the script finished the test: closed with 1. Otherwise the window is open with 2
  // and exactly that step's row is on out of four; for step 4 the expected rows are {false, false,
  // false, true}.
  if (c.step == 0) {
    EXPECT_FALSE(window.host.isOpen());
    EXPECT_EQ(window.host.FormResult(), 1);
    return;
  }
  EXPECT_TRUE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 2);
  EXPECT_EQ(form->currentStep(), c.step);
  std::vector<bool> expected(4, false);
  expected[c.step - 1] = true;
  EXPECT_EQ(EnabledSteps(form->steps()), expected);
}

// Two buttons end at step three's left double click. Any other count (3 or 5) adds step four, a
// middle click or the first press of a middle double click. A wrong button leaves the step
// unchanged. A left double click in step one advances only to step 2.
INSTANTIATE_TEST_SUITE_P(
    Windows, MouseClicksWindow,
    ::testing::Values(ClickCase{"TwoButtonsEndWithTheDoubleClick", 2, "LRD", 0},
                      ClickCase{"ThreeButtonsNeedTheMiddleButton", 3, "LRD", 4},
                      ClickCase{"ThreeButtonsCompleteWithOneMiddleClick", 3, "LRDM", 0},
                      ClickCase{"MiddleDoubleClickCompletesAtItsFirstPress", 3, "LRDm", 0},
                      ClickCase{"OtherCountsNeedTheMiddleButtonToo", 5, "LRD", 4},
                      ClickCase{"RightClickInStepOneDoesNothing", 3, "R", 1},
                      ClickCase{"MiddleClickBeforeStepFourDoesNothing", 3, "LM", 2},
                      ClickCase{"SingleLeftClickInStepThreeDoesNothing", 3, "LRL", 3},
                      ClickCase{"RightDoubleClickIsNoStepThreeDoubleClick", 3, "LRd", 3},
                      ClickCase{"LeftDoubleClickInStepOneIsOneStep", 3, "D", 2},
                      ClickCase{"LeftDoubleClickInStepFourDoesNothing", 3, "LRDD", 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MouseClicksWindowTexts, LoadWithTheirTextsAndTheButtonCount) {
  int asked = 0;
  MouseWindow<MouseClicksForm> window([&asked](std::shared_ptr<FormState> state, QWidget* owner) {
    // The comma expression counts each call and still returns 3; two opens must count 2, which
    // shows the count is not kept between loads.
    return new MouseClicksForm(state, owner, [&asked] { return ++asked, 3; });
  });
  MouseClicksForm* form = window.Open();
  EXPECT_EQ(form->windowTitle(), "Mouse Clicks Test");
  EXPECT_EQ(form->mouseButtons(), 3);
  EXPECT_EQ(form->steps().lblStepInfo[2]->text(),
            "- Please move the mouse pointer over the image on the left and double click the mouse left button.");
  EXPECT_EQ(form->cancelButton()->text(), "Cancel");
  // Every load asks again.
  form->close();
  Settle();
  window.Open();
  EXPECT_EQ(asked, 2);
}

// --- Drag and drop ----------------------------------------------------------------------------

using Runner = MouseDragDropForm::DragRunner;

// The runner is handed to every form the host builds; tests that start no drag pass none.
MouseWindow<MouseDragDropForm> DragWindow(Runner runner = {}) {
  return MouseWindow<MouseDragDropForm>([runner](std::shared_ptr<FormState> state, QWidget* owner) {
    return new MouseDragDropForm(state, owner, runner);
  });
}

// Delivers a drag's enter and drop to a widget, as the window system does; true when it took the drop.
bool DropOn(QWidget* target, QMimeData* data) {
  // The drop is only sent if the enter was accepted, as a widget that refuses the enter never gets
  // the drop. The caller keeps ownership of data.
  const QPointF at = QRectF(target->rect()).center();
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// One move past the start distance with the left button held starts the drag, so no release is
// sent. The extra 5 pixels put it strictly past the threshold: a distance of 10 moves 15 pixels
// right. In these tests the runner is called before this function returns.
void DragAcross(QWidget* source) {
  const QPoint start = source->rect().center();
  QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(QApplication::startDragDistance() + 5, 0)),
                   source->mapToGlobal(QPointF(start)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(source, &move);
}

TEST(MouseDragDropWindow, LoadsWithItsStep) {
  auto window = DragWindow();
  window.host.FormResult(0);
  MouseDragDropForm* form = window.Open();
  EXPECT_EQ(window.host.FormResult(), 2);
  EXPECT_EQ(form->windowTitle(), "Mouse Drag Drop Test");
  EXPECT_EQ(form->steps().lblStepInfo[0]->text(),
            "- Please click and drag the smaller mouse over the bigger mouse image.");
  EXPECT_FALSE(form->dragPicture()->acceptDrops());
  EXPECT_TRUE(form->destinationPicture()->acceptDrops());
}

// The runner stands in for the drag loop and drops the data on the bigger image itself. Running
// deferred deletions inside it shows whether the finished window survives until the drag would
// return.
TEST(MouseDragDropWindow, DraggingTheSmallMouseOntoTheBigOneCompletes) {
  bool openDuringDrop = false;
  QString dragged;
  MouseDragDropForm* form = nullptr;
  QPointer<MouseDragDropForm> watched;
  auto window = DragWindow([&](QWidget* source, QMimeData* data) {
    dragged = source->objectName();
    // form is captured by reference and assigned after Open, before DragAcross ever calls the
    // runner.
    EXPECT_TRUE(DropOn(form->destinationPicture(), data));
    // The window outlives the drag's own loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openDuringDrop = !watched.isNull() && watched->isVisible();
    // The runner owns the drag's data, so each runner deletes it.
    delete data;
  });
  form = window.Open();
  watched = form;
  DragAcross(form->dragPicture());
  EXPECT_EQ(dragged, "imgDrag");
  EXPECT_TRUE(openDuringDrop);
  EXPECT_FALSE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 1);
}

// A runner that drops nothing is a drag released away from the bigger image: one drag started, and
// the window stays open with 2.
TEST(MouseDragDropWindow, ADragThatEndsElsewhereDoesNothing) {
  int drags = 0;
  auto window = DragWindow([&](QWidget*, QMimeData* data) {
    ++drags;
    delete data;
  });
  MouseDragDropForm* form = window.Open();
  DragAcross(form->dragPicture());
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 2);
}

// A click without movement starts no drag, and the small mouse refuses a drop. The data lives on
// the stack because DropOn does not take it.
TEST(MouseDragDropWindow, AClickWithoutDraggingAndADropOnTheSmallMouseDoNothing) {
  int drags = 0;
  auto window = DragWindow([&](QWidget*, QMimeData* data) {
    ++drags;
    delete data;
  });
  MouseDragDropForm* form = window.Open();
  QTest::mouseClick(form->dragPicture(), Qt::LeftButton);
  QMimeData data;
  data.setText("mouse");
  EXPECT_FALSE(DropOn(form->dragPicture(), &data));
  EXPECT_EQ(drags, 0);
  EXPECT_TRUE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 2);
}

// A URL list, as a file dragged from another program carries, is taken by the bigger image and
// finishes the test, with no drag from this window.
TEST(MouseDragDropWindow, AFileDroppedFromAnotherProgramCompletes) {
  auto window = DragWindow();
  MouseDragDropForm* form = window.Open();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
  EXPECT_TRUE(DropOn(form->destinationPicture(), &data));
  EXPECT_FALSE(window.host.isOpen());
  EXPECT_EQ(window.host.FormResult(), 1);
}

// --- Cancel in every window ---------------------------------------------------------------------

struct CancelCase {
  const char* label;
  std::function<TestForm*(std::shared_ptr<FormState>, QWidget*)> make;
};

class MouseWindowCancel : public ::testing::TestWithParam<CancelCase> {};

// Each road gets a fresh window, and SCOPED_TRACE names the road in any failure. close() acts as
// the close box. All three must leave the window closed with 2.
TEST_P(MouseWindowCancel, EscCancelAndTheCloseBoxLeaveItCancelled) {
  for (const char* road : {"Esc", "Cancel", "close box"}) {
    SCOPED_TRACE(road);
    // Open casts to MouseForm, so every case's maker must build one.
    MouseWindow<MouseForm> window(GetParam().make);
    MouseForm* form = window.Open();
    ASSERT_NE(form, nullptr);
    const std::string how = road;
    if (how == "Esc") {
      QTest::keyClick(form, Qt::Key_Escape);
    } else if (how == "Cancel") {
      QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    } else {
      form->close();
    }
    EXPECT_FALSE(window.host.isOpen());
    EXPECT_EQ(window.host.FormResult(), 2);
  }
}

// The mouse is what these windows test, not the keyboard: Cancel is a Tab stop named by its
// caption, and Space, Return and Enter on it cancel as a click does.
TEST_P(MouseWindowCancel, CancelIsPressedByKeys) {
  // Each Key pairs a kernel key number with the Qt key it yields; Enter is the pad's, so it
  // carries KeypadModifier.
  for (Key key : {Key{57, Qt::Key_Space}, Key{28, Qt::Key_Return}, Key{96, Qt::Key_Enter, Qt::KeypadModifier}}) {
    SCOPED_TRACE(key.kernelKey);
    MouseWindow<MouseForm> window(GetParam().make);
    window.host.FormResult(0);
    MouseForm* form = window.Open();
    ASSERT_NE(form, nullptr);
    // The window is waited on until active before its focus widget is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    QPushButton* cancel = form->cancelButton();
    EXPECT_TRUE(cancel->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cancel)->text(QAccessible::Name), "Cancel");
    EXPECT_EQ(form->focusWidget(), cancel) << "the window's one keyboard control has the focus";
    Tap(form, key);
    // The close is waited for up to 30 seconds rather than checked at once after Tap.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.host.isOpen(); }, 30000));
    EXPECT_EQ(window.host.FormResult(), kFormCancelled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MouseWindowCancel,
    ::testing::Values(
        CancelCase{"Movement", [](auto s, auto o) { return new MouseMovementForm(s, o); }},
        CancelCase{"Clicks", [](auto s, auto o) { return new MouseClicksForm(s, o, [] { return 3; }); }},
        CancelCase{"DragDrop", [](auto s, auto o) { return new MouseDragDropForm(s, o); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hvxtest::windows::testing
