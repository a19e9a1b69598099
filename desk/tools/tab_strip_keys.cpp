/*
 * Keeps a window's pages in step with a QTabBar and adds the keys a tab widget has. followTabStrip
 * connects currentChanged to the caller's showPage, and five window-wide shortcuts step the
 * current tab forward or back through neighbourTab.
 */
#include "desk/tools/tab_strip_keys.h"

#include "desk/tools/first_field.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>

#include <memory>
#include <utility>

namespace hvx::desk {
namespace {

// The next enabled tab in `step`'s direction, round the ends; the current one when no other is.
int neighbourTab(const QTabBar* strip, int step) {
  const int count = strip->count();
  if (count == 0) return -1;
  const int current = strip->currentIndex();
  for (int moved = 1; moved < count; ++moved) {
    // Adding count before the second modulo keeps backward steps in range: count 4, current 0 and
    // step -1 give ((-1 % 4) + 4) % 4 = 3.
    const int index = ((current + step * moved) % count + count) % count;
    if (strip->isTabEnabled(index)) return index;
  }
  return current;
}

void addShortcut(QWidget* window, QTabBar* strip, const QKeySequence& keys, int step) {
  auto* shortcut = new QShortcut(keys, window);
  // With the window context, the keys work anywhere in the strip's window, not only when the strip
  // has focus.
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, strip, [strip, step] {
    // A hidden or disabled strip ignores the keys.
    if (strip->isVisible() && strip->isEnabled()) strip->setCurrentIndex(neighbourTab(strip, step));
  });
}

}  // namespace

void followTabStrip(QWidget* window, QTabBar* strip, std::function<QWidget*(int index)> showPage) {
  auto show = std::make_shared<std::function<QWidget*(int)>>(std::move(showPage));
  QObject::connect(strip, &QTabBar::currentChanged, window, [window, strip, show](int index) {
    // Focus is read before showPage runs, since showing the new page may hide the focused control
    // and move the focus elsewhere.
    QWidget* focus = QApplication::focusWidget();
    const bool inPage = focus != nullptr && focus != strip && window->isAncestorOf(focus);
    QWidget* page = (*show)(index);
    if (inPage && page != nullptr && window->isVisible()) focusFirstField(page);
  });
  addShortcut(window, strip, QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
  addShortcut(window, strip, QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
  addShortcut(window, strip, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
  addShortcut(window, strip, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
  addShortcut(window, strip, QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

}  // namespace hvx::desk
