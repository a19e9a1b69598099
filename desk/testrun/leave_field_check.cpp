#include "desk/testrun/leave_field_check.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace hvx::desk {
namespace {

// True while a failed check shows its message and puts the focus back. Process-wide: the
// focus moves this causes (to the message box, back into the box, out of whichever box had
// the focus meanwhile) are no leaving of any box.
bool& answering() {
  static bool active = false;
  return active;
}

// The focus left for another window, or for a menu or popup of this one.
bool leftTheWindow(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

LeaveFieldCheck::LeaveFieldCheck(QLineEdit* box, Check check, Show show)
    : QObject(box), box_(box), check_(std::move(check)), show_(std::move(show)) {
  box_->installEventFilter(this);
}

bool LeaveFieldCheck::checkNow() {
  if (!box_->isEnabled()) return true;
  const std::string message = check_(box_->text().toStdString());
  return message.empty() || refuse(message);
}

bool LeaveFieldCheck::refuse(const std::string& message) {
  answering() = true;
  show_(message);
  box_->setFocus(Qt::OtherFocusReason);
  box_->selectAll();
  answering() = false;
  return false;
}

bool LeaveFieldCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::FocusOut && !answering() && box_->isEnabled() &&
      !leftTheWindow(static_cast<QFocusEvent*>(event)->reason())) {
    const std::string message = check_(box_->text().toStdString());
    if (!message.empty()) {
      // After the focus change has finished: then the box takes the focus back.
      QTimer::singleShot(0, this, [this, message] { refuse(message); });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hvx::desk
