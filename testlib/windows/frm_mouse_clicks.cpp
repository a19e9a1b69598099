/*
 * Runs the mouse clicks test as four steps. ClickPicture passes each press and double click over
 * the picture to MouseClicksForm, which checks the button against step_. A match either moves on
 * with GoTo, which also shows the new step's label, or ends the test with Finish(kFormCompleted).
 * Steps 1 and 2 want a left and then a right press, step 3 a left double click and step 4 a middle
 * press. Step 4 is skipped when the button count is exactly 2, and input after the form has
 * unloaded changes nothing.
 */
#include "testlib/windows/frm_mouse_clicks.h"

#include <QMouseEvent>

namespace hvxtest::windows {

ClickPicture::ClickPicture(MouseClicksForm& form, QWidget* parent) : MousePicture(parent), form_(form) {
  setObjectName("imgMouse");
}

void ClickPicture::mousePressEvent(QMouseEvent* event) {
  // Accepting the event keeps the press from going on to the form itself.
  event->accept();
  form_.ImageMouseDown(event->button());
}

void ClickPicture::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  form_.ImageDoubleClick(event->button());
}

MouseClicksForm::MouseClicksForm(std::shared_ptr<FormState> state, QWidget* owner,
                                 const ButtonCountSource& buttonCount)
    : MouseForm(std::move(state), "Mouse Clicks Test", 5940, 5010, owner) {
  setObjectName("frmMouseClicksTest");
  imgMouse_ = new ClickPicture(*this, this);
  imgMouse_->setGeometry(Px(60), Px(120), Px(2055), Px(1800));
  // The four label tops are in twips and pair with the four instructions by position.
  steps_.emplace(this, std::vector<int>{120, 1200, 2280, 3360},
                 std::vector<QString>{
                     "- Please move the mouse pointer over the image on the left and click the mouse left button.",
                     "- Please move the mouse pointer over the image on the left and click the mouse right button.",
                     "- Please move the mouse pointer over the image on the left and double click the mouse left "
                     "button.",
                     "- Please move the mouse pointer over the image on the left and double click the mouse middle "
                     "button.",
                 });
  step_ = 1;
  // An empty source falls back to two buttons, which makes the double click of step 3 the last
  // step.
  buttons_ = buttonCount ? buttonCount() : 2;
  steps_->ShowCurrentStep(step_);
}

void MouseClicksForm::GoTo(int step) {
  step_ = step;
  steps_->ShowCurrentStep(step_);
}

void MouseClicksForm::ImageMouseDown(Qt::MouseButton button) {
  if (unloaded()) return;
  // A press that does not match the current step, such as a right press during step 1, changes
  // nothing. Step 3 moves on only through ImageDoubleClick, never through a press.
  if (button == Qt::LeftButton && step_ == 1) {
    GoTo(2);
  } else if (button == Qt::RightButton && step_ == 2) {
    GoTo(3);
  } else if (button == Qt::MiddleButton && step_ == 4) {
    Finish(kFormCompleted);
  }
}

void MouseClicksForm::ImageDoubleClick(Qt::MouseButton button) {
  // Only a double click of the left button is the third step.
  if (unloaded() || button != Qt::LeftButton || step_ != 3) return;
  // A two-button mouse has no middle button to test.
  if (buttons_ == 2) {
    Finish(kFormCompleted);
    return;
  }
  GoTo(4);
}

}  // namespace hvxtest::windows
