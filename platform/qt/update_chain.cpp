#include "platform/qt/update_chain.h"

namespace hvx::platform::qt {

void handOnUpdate(QAccessibleEvent* event, QAccessible::UpdateHandler previous, QAccessible::UpdateHandler self) {
  if (previous) {
    previous(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(self);
}

}  // namespace hvx::platform::qt
