#include "platform/qt/control_after_document.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include "platform/qt/focused_item.h"
#include "platform/qt/update_chain.h"

namespace hvx::platform::qt {
namespace {

QAccessible::UpdateHandler previous = nullptr;
bool queued = false;   // a control waits to be told: one telling however many documents were told
QAccessible::Id lastFocus = 0;   // the item last told as the focus; 0 for none seen

// Once something else has told the control, it is not told again.
bool toldLast(QAccessibleInterface* item) { return lastFocus != 0 && QAccessible::uniqueId(item) == lastFocus; }

bool isDocument(QAccessible::Role role) { return role == QAccessible::WebDocument || role == QAccessible::Document; }

bool isControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

// Once the updates told with the document have gone by; the control that holds the focus then.
__attribute__((no_sanitize("vptr"))) void tellControl() {
  queued = false;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || !QAccessible::isActive()) return;
  QAccessibleInterface* item = innermostFocus(QAccessible::queryAccessibleInterface(focus));
  if (item == nullptr || !isControl(item->role()) || toldLast(item)) return;
  QAccessibleEvent told(item, QAccessible::Focus);
  QAccessible::updateAccessibility(&told);
}

__attribute__((no_sanitize("vptr"))) void handle(QAccessibleEvent* event) {
  handOnUpdate(event, previous);
  if (event->type() != QAccessible::Focus) return;
  QAccessibleInterface* item = event->accessibleInterface();
  lastFocus = item != nullptr ? QAccessible::uniqueId(item) : 0;
  if (queued || QCoreApplication::instance() == nullptr) return;
  if (item == nullptr || !item->isValid() || !isDocument(item->role())) return;
  QAccessibleInterface* inner = innermostFocus(item);
  if (inner == item || !isControl(inner->role())) return;
  queued = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &tellControl, Qt::QueuedConnection);
}

}  // namespace

void tellControlsAfterTheirDocument() {
  const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(&handle);
  if (found != &handle) previous = found;
}

}  // namespace hvx::platform::qt
