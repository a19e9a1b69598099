/*
 * Builds the mouse movement test. A grey field holds five ColourSquare widgets placed from
 * kSquareTable. Each square tracks the pointer with no button held and reports its index to
 * SquareMouseMove. The form moves step_ on only when the square for the current step reports, so
 * the squares must be visited in table order. Passing the fifth square ends the test with
 * Finish(kFormCompleted); until then each step's instruction label is shown through StepLabels.
 */
#include "testlib/windows/frm_mouse_movement.h"

#include <QMouseEvent>

namespace hvxtest::windows {
namespace {

constexpr int kSquares = 5;

struct Square {
  const char* colourName;
  Qt::GlobalColor colour;
  int left;
  int top;
};

// Left and top are in twips inside the field and are converted by Px. The order of this table is
// the order the user must follow.
constexpr Square kSquareTable[kSquares] = {
    {"red", Qt::red, 120, 180},     {"green", Qt::green, 1800, 180}, {"yellow", Qt::yellow, 120, 1620},
    {"blue", Qt::blue, 1800, 1620}, {"black", Qt::black, 960, 900},
};

}  // namespace

ColourSquare::ColourSquare(MouseMovementForm& form, int index, const QColor& colour, QWidget* parent)
    : QWidget(parent), form_(form), index_(index) {
  setObjectName(QString("imgSquare_%1").arg(index));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colour);
  setPalette(palette);
  // Moves count without a button held.
  setMouseTracking(true);
}

void ColourSquare::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  form_.SquareMouseMove(index_);
}

MouseMovementForm::MouseMovementForm(std::shared_ptr<FormState> state, QWidget* owner)
    : MouseForm(std::move(state), "Mouse Movement Test", 5925, 6015, owner) {
  setObjectName("frmMouseMovementTest");
  imgMouse_ = new QWidget(this);
  imgMouse_->setObjectName("imgMouse");
  imgMouse_->setAutoFillBackground(true);
  QPalette grey = imgMouse_->palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  imgMouse_->setPalette(grey);
  imgMouse_->setGeometry(0, Px(60), Px(2055), Px(1800));

  std::vector<int> tops;
  std::vector<QString> instructions;
  for (int i = 0; i < kSquares; ++i) {
    const Square& square = kSquareTable[i];
    imgSquare_[i] = new ColourSquare(*this, i, QColor(square.colour), imgMouse_);
    imgSquare_[i]->setGeometry(Px(square.left), Px(square.top), Px(150), Px(150));
    // The label tops run 60, 1120, 2180, 3240 and 4300 twips, one per square.
    tops.push_back(60 + i * 1060);
    instructions.push_back(QString("- Please move the mouse pointer over the %1 square in the image to your left.")
                               .arg(square.colourName));
  }
  steps_.emplace(this, tops, instructions);
  step_ = 1;
  steps_->ShowCurrentStep(step_);
}

void MouseMovementForm::SquareMouseMove(int index) {
  // index counts from 0 and step_ from 1, so square 0 (red) counts only in step 1. A move over any
  // other square, or another move over a square already passed, does nothing.
  if (unloaded() || index + 1 != step_) return;
  ++step_;
  // After the black square, step_ becomes 6 and the form finishes instead of showing a label.
  if (step_ > kSquares) {
    Finish(kFormCompleted);
    return;
  }
  steps_->ShowCurrentStep(step_);
}

}  // namespace hvxtest::windows
