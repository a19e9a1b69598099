#include "platform/qt/current_line_on_focus.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QAccessibleInterface>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>

namespace hvx::platform::qt {
namespace {

class CurrentLineOnFocus final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) return false;
    auto* list = listOf(watched);
    if (list == nullptr) return false;
    // After the list has taken the focus its own way and been told as focused.
    QPointer<QAbstractItemView> guarded(list);
    QMetaObject::invokeMethod(list, [guarded] { tellCurrentLine(guarded); }, Qt::QueuedConnection);
    return false;
  }

 private:
  // The toolkit's own list box, or its list of lines in columns (a tree without branches). A
  // tree with branches, and a view of the program's own (with a reader's interface of its own,
  // as the test window's line list has), tell their own moves.
  static QAbstractItemView* listOf(QObject* watched) {
    if (auto* list = qobject_cast<QListWidget*>(watched)) return list;
    auto* tree = qobject_cast<QTreeWidget*>(watched);
    return tree != nullptr && !tree->rootIsDecorated() ? tree : nullptr;
  }

  static void tellCurrentLine(QAbstractItemView* list) {
    if (list == nullptr || !list->hasFocus() || !QAccessible::isActive()) return;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid()) return;
    // The line's item as the list's accessible table numbers it (a header row counts there).
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* table = item != nullptr ? item->tableInterface() : nullptr;
    QAccessibleInterface* cell = table != nullptr ? table->cellAt(current.row(), current.column()) : nullptr;
    const int child = cell != nullptr ? item->indexOfChild(cell) : -1;
    if (child < 0) return;
    QAccessibleEvent told(list, QAccessible::Focus);
    told.setChild(child);
    QAccessible::updateAccessibility(&told);
  }
};

}  // namespace

void tellCurrentLineOnFocus(QApplication& app) { app.installEventFilter(new CurrentLineOnFocus(&app)); }

}  // namespace hvx::platform::qt
