#pragma once
// Parts the three mouse test windows share: the numbered step labels, the mouse picture and
// the window frame with its Cancel button.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "runtime/export.h"
#include "testlib/windows/test_form.h"

namespace hvxtest::windows {

// lblStep, lblStepInfo and lblStepStatus, indexed by step − 1; one block per step at x 2160,
// from the given tops.
class HVX_EXPORT StepLabels {
 public:
  StepLabels(QWidget* parent, const std::vector<int>& tops, const std::vector<QString>& instructions);

  // Only the current step's labels are enabled; the others are greyed.
  void ShowCurrentStep(int step);

  std::vector<QLabel*> lblStep;
  std::vector<QLabel*> lblStepInfo;
  std::vector<QLabel*> lblStepStatus;
};

// A picture of a mouse, drawn to the size of its control.
class HVX_EXPORT MousePicture : public QWidget {
  Q_OBJECT
 public:
  explicit MousePicture(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A mouse window: caption, client area, Cancel (the window's cancel button: Esc clicks it; a
// Tab stop that Space, Return and Enter press) at the bottom right under two separator lines,
// and at the left of it the words that name Esc, which the window's description repeats.
class HVX_EXPORT MouseForm : public TestForm {
  Q_OBJECT
 public:
  MouseForm(std::shared_ptr<FormState> state, const QString& caption, int widthTwips, int heightTwips,
            QWidget* owner);

  // cmdCancel_Click.
  void Cancel() { Finish(kFormCancelled); }
  QPushButton* cancelButton() const { return cmdCancel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* cmdCancel_ = nullptr;
};

}  // namespace hvxtest::windows
