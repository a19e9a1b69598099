/*
 * Hands an update to the earlier front handler, or else to the toolkit's dispatch with the front
 * handler briefly taken away.
 */
#include "platform/qt/update_chain.h"

namespace hvx::platform::qt {

void handOnUpdate(QAccessibleEvent* event, QAccessible::UpdateHandler previous) {
  if (previous) {
    previous(event);
    return;
  }
  const QAccessible::UpdateHandler front = QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(front);
}

}  // namespace hvx::platform::qt
