/*
 * Supplies the pieces the manual windows share: the dialog frame, the watched boxes with their
 * leave checks, labelled grid boxes, and picture buttons whose click calls the window's handler.
 */
#include "desk/testrun/manual/manual_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "desk/main/bas_tools.h"
#include "desk/testrun/button_pictures.h"
#include "desk/testrun/labelled_field.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {

void ShowManualMessage(const std::string& text) { ShowPlainMessage(text); }

ManualTestWindow::ManualTestWindow(ManualWindowServices services, const QString& caption, QWidget* parent)
    : QDialog(parent), run_(std::move(services)) {
  setWindowTitle(caption);
  // Only the help and minimize/maximize hints are removed; every other window flag is kept.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
}

void ManualTestWindow::watchBox(QLineEdit* box, LeaveFieldCheck::Check check) {
  boxes_.push_back(new LeaveFieldCheck(box, std::move(check), ShowManualMessage));
}

bool ManualTestWindow::checkAllBoxes() {
  // Boxes are checked in the order watchBox added them; the first failure stops the loop, so the
  // later boxes are not checked.
  for (LeaveFieldCheck* box : boxes_)
    if (!box->checkNow()) return false;
  return true;
}

QLineEdit* ManualTestWindow::addBox(QGridLayout* layout, int row, const char* name, const QString& label,
                                    const QString& text) {
  auto* caption = new QLabel(label, this);
  layout->addWidget(caption, row, 0);
  auto* box = new QLineEdit(text, this);
  labelField(caption, box);
  box->setObjectName(QString::fromUtf8(name));
  layout->addWidget(box, row, 1);
  return box;
}

QToolButton* ManualTestWindow::pictureButton(const char* name, const QString& face, std::function<void()> click) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromUtf8(name));
  hvxtest::windows::makeKeyboardButton(button, face);
  button->setIcon(QIcon(drawnButtonPicture(face)));
  button->setIconSize(QSize(96, 32));
  button->setAutoRaise(true);
  button->setToolTip(face);
  // The window is the connection's context, so the click is disconnected once the window is
  // destroyed.
  connect(button, &QToolButton::clicked, this, std::move(click));
  return button;
}

}  // namespace hvx::desk
