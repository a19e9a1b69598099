#pragma once
// A keyboard user's walk through a window: Tab pressed as real key events to the control that has
// the focus, from where the window put the focus when it was activated, until the focus comes
// back there. Each control reached is noted with what a screen reader names it, asked through the
// control's accessible interface as a reader asks.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <ostream>
#include <string>
#include <vector>

namespace hvx::testsupport {

struct TabStop {
  std::string object;   // the control's object name
  std::string name;     // its accessible name
  bool operator==(const TabStop&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TabStop& stop) {
  return out << stop.object << " \"" << stop.name << "\"";
}

// A choice list's accessible name on this desktop is its current entry; a reader says the label
// the list is labelled by (its relation) as its name, so that is what counts for one.
inline std::string readerName(QWidget* widget) {
  QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
  if (item == nullptr) return {};
  if (item->role() == QAccessible::ComboBox) {
    const auto labels = item->relations(QAccessible::Label);
    return labels.isEmpty() || labels.first().first == nullptr
               ? std::string()
               : labels.first().first->text(QAccessible::Name).toStdString();
  }
  return item->text(QAccessible::Name).toStdString();
}

// The control a focus belongs to: an editable list's own text field stands for its list.
inline QWidget* namedControl(QWidget* focus) {
  QWidget* control = focus;
  while (control && control->objectName().isEmpty() && !control->isWindow()) control = control->parentWidget();
  return control ? control : focus;
}

// Every Tab stop of `window` in the order Tab reaches them; the window must be active. `limit`
// ends a walk whose focus never comes back (a trap, which the caller's expectation then shows).
inline std::vector<TabStop> walkTabStops(QWidget* window, int limit = 40) {
  std::vector<TabStop> stops;
  QWidget* first = QApplication::focusWidget();
  if (first == nullptr || first->window() != window) return stops;
  QWidget* at = first;
  do {
    QWidget* control = namedControl(at);
    stops.push_back({control->objectName().toStdString(), readerName(control)});
    QTest::keyClick(at, Qt::Key_Tab);
    QCoreApplication::processEvents();   // what leaving a field posts (its check) runs now
    at = QApplication::focusWidget();
  } while (at != nullptr && at != first && static_cast<int>(stops.size()) < limit);
  return stops;
}

// Tabs from the window's first control to `target`, as a keyboard user reaches it; false when Tab
// never gets there.
inline bool tabTo(QWidget* window, QWidget* target, int limit = 40) {
  for (int pressed = 0; pressed < limit; ++pressed) {
    QWidget* at = QApplication::focusWidget();
    if (at == nullptr || at->window() != window) return false;
    if (namedControl(at) == target) return true;
    QTest::keyClick(at, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }
  return false;
}

}  // namespace hvx::testsupport
