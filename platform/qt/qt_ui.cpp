/*
 * Shows message boxes and modal windows through Qt for the program's IUi. The toQt overloads map
 * the request's icon, button set and chosen answer onto QMessageBox's own values, and fromQt maps
 * the button exec() returns back to a MessageResult. showModal needs only IModalWindow's open()
 * and isOpen(). WidgetModalWindow answers these through a QPointer, so a deleted widget also ends
 * the wait.
 */
#include "platform/qt/qt_ui.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace hvx::platform::qt {
namespace {

// kNone, and any value outside the listed cases, gives a box with no icon.
QMessageBox::Icon toQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kCritical: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kExclamation: return QMessageBox::Warning;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

// A value outside the listed cases falls back to a box with OK alone.
QMessageBox::StandardButtons toQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return QMessageBox::Ok;
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton toQt(MessageResult answer) {
  switch (answer) {
    case MessageResult::kOk: return QMessageBox::Ok;
    case MessageResult::kCancel: return QMessageBox::Cancel;
    case MessageResult::kAbort: return QMessageBox::Abort;
    case MessageResult::kRetry: return QMessageBox::Retry;
    case MessageResult::kIgnore: return QMessageBox::Ignore;
    case MessageResult::kYes: return QMessageBox::Yes;
    case MessageResult::kNo: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// The box's answer when it is closed without a button (Escape, the close box), the same one
// QMessageBox picks for Escape: Cancel when there is one, No for Yes/No, Abort for
// Abort/Retry/Ignore, OK for OK alone. Never the confirming Yes.
MessageResult closedAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel:
    case MessageButtons::kYesNoCancel:
    case MessageButtons::kRetryCancel: return MessageResult::kCancel;
    case MessageButtons::kYesNo: return MessageResult::kNo;
    case MessageButtons::kAbortRetryIgnore: return MessageResult::kAbort;
    case MessageButtons::kOk: break;
  }
  return MessageResult::kOk;
}

// A code that is none of the seven standard buttons is read as closing the box, so a Yes/No box
// answers kNo.
MessageResult fromQt(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageResult::kOk;
    case QMessageBox::Cancel: return MessageResult::kCancel;
    case QMessageBox::Abort: return MessageResult::kAbort;
    case QMessageBox::Retry: return MessageResult::kRetry;
    case QMessageBox::Ignore: return MessageResult::kIgnore;
    case QMessageBox::Yes: return MessageResult::kYes;
    case QMessageBox::No: return MessageResult::kNo;
    default: return closedAnswer(buttons);
  }
}

}  // namespace

MessageResult QtUi::showMessageBox(const MessageBoxRequest& request) {
  QMessageBox box(toQt(request.icon),
                  QString::fromStdString(request.title.empty() ? std::string(kProductName) : request.title),
                  QString::fromStdString(request.text), toQt(request.buttons));
  // The text is shown as it stands, never read as markup.
  box.setTextFormat(Qt::PlainText);
  // The box opens with the answer in opensOn as its default button, so Enter picks it.
  box.setDefaultButton(toQt(request.opensOn));
  // Escape and the close box both give closedAnswer's button: No on a Yes/No box, Cancel wherever
  // there is one.
  box.setEscapeButton(toQt(closedAnswer(request.buttons)));
  // exec() runs the box's own event loop and returns only once the box is answered or closed.
  const int answer = box.exec();
  return fromQt(answer, request.buttons);
}

// Returns only after isOpen() reports false.
void QtUi::showModal(IModalWindow& window) {
  window.open();
  // Check now and then whether the window is gone; the loop sleeps between checks.
  while (window.isOpen()) {
    // Each pass runs a fresh loop that handles events until the 20 ms timer quits it. A window
    // closed at 50 ms is therefore noticed by about 60 ms, without a signal from the window.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
  }
}

void WidgetModalWindow::open() {
  // A widget already deleted is not opened, and isOpen() then reports it closed, so showModal
  // returns at once.
  if (widget_.isNull()) return;
  widget_->setWindowModality(Qt::ApplicationModal);
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

// Hiding the widget ends the wait, just as deleting it does.
bool WidgetModalWindow::isOpen() const { return !widget_.isNull() && widget_->isVisible(); }

}  // namespace hvx::platform::qt
