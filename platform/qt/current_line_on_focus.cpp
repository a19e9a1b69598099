#include "platform/qt/current_line_on_focus.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QPointer>

namespace hvx::platform::qt {
namespace {

class CurrentLineOnFocus final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) return false;
    auto* list = qobject_cast<QListView*>(watched);
    if (list == nullptr) return false;
    // After the list has taken the focus its own way and been told as focused.
    QPointer<QListView> guarded(list);
    QMetaObject::invokeMethod(list, [guarded] { tellCurrentLine(guarded); }, Qt::QueuedConnection);
    return false;
  }

 private:
  static void tellCurrentLine(QListView* list) {
    if (list == nullptr || !list->hasFocus() || !QAccessible::isActive()) return;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid()) return;
    // A list's accessible items are its lines in order, as the list itself numbers them.
    QAccessibleEvent told(list, QAccessible::Focus);
    told.setChild(current.row());
    QAccessible::updateAccessibility(&told);
  }
};

}  // namespace

void tellCurrentLineOnFocus(QApplication& app) { app.installEventFilter(new CurrentLineOnFocus(&app)); }

}  // namespace hvx::platform::qt
