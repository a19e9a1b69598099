#pragma once
// The mouse movement test: the user moves the pointer over five coloured squares in the order
// red, green, yellow, blue, black; the window closes itself at the black one (FormResult 1).
#include <array>
#include <optional>

#include "testlib/windows/mouse_parts.h"

namespace hvxtest::windows {

class MouseMovementForm;

// imgSquare(Index): reports every pointer move over it.
class HVX_EXPORT ColourSquare : public QWidget {
  Q_OBJECT
 public:
  ColourSquare(MouseMovementForm& form, int index, const QColor& colour, QWidget* parent);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  MouseMovementForm& form_;
  int index_;
};

class HVX_EXPORT MouseMovementForm : public MouseForm {
  Q_OBJECT
 public:
  MouseMovementForm(std::shared_ptr<FormState> state, QWidget* owner);

  // imgSquare_MouseMove: only the square of the current step moves the test on.
  void SquareMouseMove(int index);

  int currentStep() const { return step_; }
  QWidget* field() const { return imgMouse_; }
  const std::array<ColourSquare*, 5>& squares() const { return imgSquare_; }
  const StepLabels& steps() const { return *steps_; }

 private:
  QWidget* imgMouse_ = nullptr;
  std::array<ColourSquare*, 5> imgSquare_{};
  std::optional<StepLabels> steps_;
  int step_ = 1;
};

}  // namespace hvxtest::windows
