#include "platform/qt/focus_after_close.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMetaObject>
#include <QWidget>

#include "platform/qt/focused_item.h"
#include "platform/qt/widget_of.h"

namespace hvx::platform::qt {
namespace {

// A window whose closing hands the keyboard back: not a popup, tool tip or the like, which close
// without the window beneath being activated anew.
bool closesLikeAWindow(const QWidget* widget) {
  if (!widget->isWindow()) return false;
  switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
      return false;
    default:
      return true;
  }
}

class FocusAfterClose final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Every event passes here: only a window's hiding and activation, a focus given back by an
  // activation and the user's presses are looked at, by type first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Hide:
        if (const QWidget* widget = widgetOf(watched); widget != nullptr && closesLikeAWindow(widget)) closed_ = true;
        return false;
      case QEvent::WindowActivate:
        if (closed_) {
          if (const QWidget* widget = widgetOf(watched); widget != nullptr && widget->isWindow()) tellLater();
        }
        return false;
      case QEvent::WindowDeactivate:
        if (const QWidget* widget = widgetOf(watched); widget != nullptr && widget->isWindow()) told_ = false;
        return false;
      case QEvent::FocusIn:
        if (closed_ && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) tellLater();
        return false;
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
        // The user acts in the window now: the focus moves by the user's own doing from here (a
        // menu opened by its letter activates the window again, and a focus told then would be
        // heard over the menu's item). Not only the window system's presses: with a screen reader
        // attached the toolkit's bridge holds each key and sends it again, as an event of its own.
        closed_ = false;
        return false;
      default:
        return false;
    }
  }

 private:
  // Once the activation is over, and with it what the toolkit tells of it (the window, then the
  // control it gives the focus), so that this comes last.
  // One activation sends its event to every window it activates and a focus event to each control
  // that takes the focus back: they all ask for one telling.
  void tellLater() {
    if (queued_ || told_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, &FocusAfterClose::tell, Qt::QueuedConnection);
  }

  void tell() {
    queued_ = false;
    if (!closed_ || !QAccessible::isActive()) return;
    QWidget* active = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    if (active == nullptr || focus == nullptr || focus->window() != active) return;   // not back yet
    QAccessibleInterface* item = innermostFocus(QAccessible::queryAccessibleInterface(focus));
    if (item == nullptr) return;
    told_ = true;
    QAccessibleEvent told(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
  }

  // A window closed, and the user has pressed nothing since: each activation that gives the focus
  // back is followed by the focus told, once. A reader speaks a focus told twice twice.
  bool closed_ = false;
  bool queued_ = false;   // a telling waits for the activation to end
  bool told_ = false;     // the window active now has been told its focus; a new activation clears it
};

}  // namespace

void tellFocusAfterWindowsClose(QApplication& app) { app.installEventFilter(new FocusAfterClose(&app)); }

}  // namespace hvx::platform::qt
