#pragma once
// The innermost accessible item that holds the keyboard focus inside a control: a control that
// keeps a focus of its own inside it (a web view's focused element) answers it as its focus child.
#include <QAccessible>

namespace hvx::platform::qt {

// `item` itself when nothing inside it holds the focus; null for null.
QAccessibleInterface* innermostFocus(QAccessibleInterface* item);

}  // namespace hvx::platform::qt
