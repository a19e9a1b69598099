#pragma once
// Where the keyboard starts in a window or a page: its first field in Tab order.

class QWidget;

namespace hvx::desk {

// The first control of `container` that Tab would reach (shown, enabled, a Tab stop), in the
// window's Tab order; null when it has none.
QWidget* firstField(QWidget* container);

// Puts the keyboard on the first field of `container`, or on `container` itself when it has
// none; the reason is Tab, so the field shows its focus mark and a line edit selects its text.
void focusFirstField(QWidget* container);

}  // namespace hvx::desk
