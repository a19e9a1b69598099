#pragma once
// A control's focus mark as the screen shows it: the window is drawn (grab) with no control
// holding the keyboard and again with the keyboard on the control, and the pixels whose colours
// differ by 3:1 or more between the two pictures are the mark. A mark a user can find is at least
// a ring of such pixels round the control (round the current tab of a tab strip).
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/contrast.h"

namespace hvx::testsupport {

// The controls Tab reaches in `window` as it shows now, in Tab order.
inline std::vector<QWidget*> shownTabStops(QWidget* window) {
  std::vector<QWidget*> stops;
  for (QWidget* at = window->nextInFocusChain(); at != nullptr && at != window; at = at->nextInFocusChain()) {
    if (at->window() != window || at->focusProxy() != nullptr) continue;
    if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(window) && at->isEnabled()) stops.push_back(at);
  }
  return stops;
}

// What the mark of `control` should ring, in the control's coordinates: the control, or the
// current tab of a tab strip.
inline QRect markedArea(QWidget* control) {
  if (auto* strip = qobject_cast<QTabBar*>(control); strip != nullptr && strip->currentIndex() >= 0)
    return strip->tabRect(strip->currentIndex());
  return control->rect();
}

// The pixels at the same place in two pictures whose colours differ by 3:1 or more.
inline int pixelsChangedBy3To1(const QImage& before, const QImage& after) {
  int changed = 0;
  if (before.size() != after.size()) return -1;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y) &&
          contrastRatio(QColor(before.pixel(x, y)), QColor(after.pixel(x, y))) >= 3.0)
        ++changed;
  return changed;
}

// The pixels at the same place in two pictures that differ at all.
inline int pixelsThatDiffer(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

// The pixels of one outline of `area`.
inline int perimeter(const QRect& area) { return 2 * (area.width() + area.height()) - 4; }

inline QImage shot(QWidget* window, const QRect& area) {
  QCoreApplication::processEvents();
  return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

struct SeenMark {
  int changed = 0;   // pixels changed by 3:1 or more
  int needed = 0;    // one ring round the marked area
};

// Takes the keyboard away from every control of the (active) window, then gives it to `control`
// with `reason`, and counts what changed inside `area` (control coordinates; by default the
// marked area).
inline SeenMark seenMark(QWidget* control, Qt::FocusReason reason, QRect area = {}) {
  QWidget* window = control->window();
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  QCoreApplication::processEvents();
  if (area.isNull()) area = markedArea(control);
  const QRect inWindow(control->mapTo(window, area.topLeft()), area.size());
  const QImage without = shot(window, inWindow);
  control->setFocus(reason);
  QCoreApplication::processEvents();
  const QImage with = shot(window, inWindow);
  return {pixelsChangedBy3To1(without, with), perimeter(area)};
}

// The current line of a list or tree that holds the keyboard, against the same line while
// another control has it; area in the view's own coordinates.
inline SeenMark seenCurrentLine(QAbstractItemView* view) {
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return {};
  const QRect line = view->visualRect(current).intersected(view->viewport()->rect());
  const QRect inView(view->viewport()->mapTo(view, line.topLeft()), line.size());
  return seenMark(view, Qt::OtherFocusReason, inView);
}

inline std::string describe(QWidget* control) {
  return control->objectName().toStdString() + " (" + control->metaObject()->className() + ")";
}

// Every control Tab reaches in the (active) window, taking the keyboard by Tab, by a click and by
// a program's own choice, rings itself; a list's or tree's current line is ringed too. Returns
// how many controls were measured.
inline int expectEveryControlRinged(QWidget* window) {
  int measured = 0;
  for (QWidget* control : shownTabStops(window)) {
    SCOPED_TRACE(describe(control));
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason, Qt::OtherFocusReason}) {
      SCOPED_TRACE(reason);
      const SeenMark mark = seenMark(control, reason);
      EXPECT_GE(mark.changed, mark.needed);
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(control); view && view->currentIndex().isValid()) {
      SCOPED_TRACE("its current line");
      const SeenMark line = seenCurrentLine(view);
      EXPECT_GE(line.changed, line.needed);
    }
    ++measured;
  }
  return measured;
}

// The window as it opened against the window after Tab and Shift+Tab have brought the keyboard
// back to the control it opened on: the pixels that differ (a mark the opening did not show, a
// text not selected), or -1 when the keyboard did not come back.
inline int pixelsTabAndBackChange(QWidget* window) {
  QWidget* first = QApplication::focusWidget();
  if (first == nullptr || first->window() != window) return -1;
  const QImage atOpen = shot(window, window->rect());
  QTest::keyClick(first, Qt::Key_Tab);
  QCoreApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  if (QApplication::focusWidget() != first) return -1;
  return pixelsThatDiffer(atOpen, shot(window, window->rect()));
}

}  // namespace hvx::testsupport
