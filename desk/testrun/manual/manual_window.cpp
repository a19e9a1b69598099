#include "desk/testrun/manual/manual_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "desk/main/bas_tools.h"
#include "desk/testrun/button_pictures.h"

namespace hvx::desk {

void ShowManualMessage(const std::string& text) { ShowPlainMessage(text); }

ManualTestWindow::ManualTestWindow(ManualWindowServices services, const QString& caption, QWidget* parent)
    : QDialog(parent), run_(std::move(services)) {
  setWindowTitle(caption);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
}

void ManualTestWindow::watchBox(QLineEdit* box, BoxCheck check) {
  boxes_.push_back({box, std::move(check)});
  box->installEventFilter(this);
}

bool ManualTestWindow::failBox(QLineEdit* box, const std::string& message) {
  checking_ = true;   // the message box takes the focus: that is no leaving of the box
  ShowManualMessage(message);
  checking_ = false;
  box->setFocus();
  box->selectAll();
  return false;
}

bool ManualTestWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !checking_) {
    for (const Watched& entry : boxes_) {
      if (entry.box != watched || !entry.box->isEnabled()) continue;
      const std::string message = entry.check(entry.box->text().toStdString());
      if (!message.empty()) {
        // After the focus change has finished: the box takes the focus back.
        QLineEdit* box = entry.box;
        QTimer::singleShot(0, this, [this, box, message] { failBox(box, message); });
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool ManualTestWindow::checkAllBoxes() {
  for (const Watched& entry : boxes_) {
    if (!entry.box->isEnabled()) continue;
    const std::string message = entry.check(entry.box->text().toStdString());
    if (!message.empty()) return failBox(entry.box, message);
  }
  return true;
}

QLineEdit* ManualTestWindow::addBox(QGridLayout* layout, int row, const char* name, const QString& label,
                                    const QString& text) {
  layout->addWidget(new QLabel(label, this), row, 0);
  auto* box = new QLineEdit(text, this);
  box->setObjectName(QString::fromUtf8(name));
  layout->addWidget(box, row, 1);
  return box;
}

QToolButton* ManualTestWindow::pictureButton(const char* name, const QString& face, std::function<void()> click) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromUtf8(name));
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(QIcon(drawnButtonPicture(face)));
  button->setIconSize(QSize(96, 32));
  button->setAutoRaise(true);
  button->setToolTip(face);
  connect(button, &QToolButton::clicked, this, std::move(click));
  return button;
}

}  // namespace hvx::desk
