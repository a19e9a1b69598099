#pragma once
// The widget an event's receiver is, for the program's application-wide event filters.
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace hvx::platform::qt {

// `object` as a widget, or null when it is none. An application-wide filter is handed every
// object that gets an event, the web engine's own items among them, and that library is built
// without C++ type information: a call through such an object's pointer cannot be vouched for by
// a checked build (it stops the program there). So the question goes to the object's meta-object,
// which every QObject has, and only a widget is ever called through its pointer.
inline QWidget* widgetOf(QObject* object) {
  return static_cast<QWidget*>(QWidget::staticMetaObject.cast(object));
}

}  // namespace hvx::platform::qt
