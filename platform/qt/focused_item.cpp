#include "platform/qt/focused_item.h"

namespace hvx::platform::qt {

// A web engine's items are built without run-time type information, which the sanitizer's check
// of a virtual call's object needs; the calls themselves are ordinary.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface* innermostFocus(QAccessibleInterface* item) {
  for (int depth = 0; item != nullptr && depth < 64; ++depth) {
    QAccessibleInterface* inner = item->focusChild();
    if (inner == nullptr || inner == item || !inner->isValid()) break;
    item = inner;
  }
  return item;
}

}  // namespace hvx::platform::qt
