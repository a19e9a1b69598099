#pragma once
// A bare tab strip over pages that the window lays out itself, made to answer the keyboard as a
// tab widget does: the page follows the strip's current tab however it became current (a click,
// Left and Right on the strip, code), and Ctrl+Tab or Ctrl+PageDown, Ctrl+Shift+Tab or
// Ctrl+PageUp anywhere in the window move to the next or previous tab, round the ends.
#include <functional>

class QTabBar;
class QWidget;

namespace hvx::desk {

// `showPage` shows the page of tab `index` and returns it. When the keyboard was inside the
// page just left, it moves to the first field of the page shown, so it is never lost on a
// hidden control; on the strip it stays on the strip.
void followTabStrip(QWidget* window, QTabBar* strip, std::function<QWidget*(int index)> showPage);

}  // namespace hvx::desk
