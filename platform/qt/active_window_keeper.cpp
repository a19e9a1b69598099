#include "platform/qt/active_window_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include "platform/qt/widget_of.h"

namespace hvx::platform::qt {
namespace {

class ActiveWindowKeeper final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Every event passes here: only a popup's hiding is looked at, by its type first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Hide) return false;
    const QWidget* widget = widgetOf(watched);
    if (widget != nullptr && widget->windowType() == Qt::Popup)
      // Once the hiding is over: the popup may still count as open while it is told.
      QMetaObject::invokeMethod(this, &ActiveWindowKeeper::mend, Qt::QueuedConnection);
    return false;
  }

 private:
  // The display gives the keyboard to one of our windows but no widget window is active: that
  // window becomes the active one, which gives its focus widget the focus.
  static void mend() {
    if (QApplication::activeWindow() != nullptr || QApplication::activePopupWidget() != nullptr) return;
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr) return;   // the keyboard is with another program, or none
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowHandle() != focus || !top->isVisible()) continue;
      QT_WARNING_PUSH
      QT_WARNING_DISABLE_DEPRECATED
      QApplication::setActiveWindow(top);
      QT_WARNING_POP
      return;
    }
  }
};

}  // namespace

void keepActiveWindowAcrossPopups(QApplication& app) {
  app.installEventFilter(new ActiveWindowKeeper(&app));
}

}  // namespace hvx::platform::qt
