#pragma once
// The mouse clicks test: over the mouse picture the user clicks the left button, the right
// button, double-clicks the left button and, on a mouse that has not exactly two buttons,
// clicks the middle button; the window closes itself after the last step (FormResult 1).
#include <functional>
#include <optional>

#include "testlib/windows/mouse_parts.h"

namespace hvxtest::windows {

class MouseClicksForm;

// imgMouse: reports presses and double clicks. The press of a double click's second click is
// reported as the double click only, never as a press.
class HVX_EXPORT ClickPicture : public MousePicture {
  Q_OBJECT
 public:
  ClickPicture(MouseClicksForm& form, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  MouseClicksForm& form_;
};

class HVX_EXPORT MouseClicksForm : public MouseForm {
  Q_OBJECT
 public:
  // Where the window learns the mouse's button count at load.
  using ButtonCountSource = std::function<int32_t()>;

  MouseClicksForm(std::shared_ptr<FormState> state, QWidget* owner, const ButtonCountSource& buttonCount);

  // imgMouse_MouseDown and imgMouse_DblClick.
  void ImageMouseDown(Qt::MouseButton button);
  void ImageDoubleClick(Qt::MouseButton button);

  int currentStep() const { return step_; }
  int32_t mouseButtons() const { return buttons_; }
  QWidget* picture() const { return imgMouse_; }
  const StepLabels& steps() const { return *steps_; }

 private:
  void GoTo(int step);

  ClickPicture* imgMouse_ = nullptr;
  std::optional<StepLabels> steps_;
  int step_ = 1;
  int32_t buttons_ = 0;
};

}  // namespace hvxtest::windows
