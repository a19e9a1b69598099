#pragma once
// What the window tests share: one widget application for the whole test program, keys sent
// the way the window system sends them (with their XKB key codes), and the fake HalvexDisc.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "runtime/native_binding.h"
#include "testlib/windows/form_host.h"
#include "testlib/windows/key_codes.h"

namespace hvxtest::windows::testing {

// The test program's one application (qt_application.cpp makes it before the first test).
inline QApplication& App() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) std::abort();
  return *app;
}

// One physical key: its kernel key number, and what Qt makes of it (needed only where the
// meaning depends on more than the place: the pad's keys with Num Lock off).
struct Key {
  uint32_t kernelKey = 0;
  int qtKey = 0;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Sends a key event the way the window system hands it to a window: to the window's focus
// widget (the window itself when none has the focus), with the key's XKB key code.
inline void SendKey(QWidget* window, QEvent::Type type, const Key& key, bool autoRepeat = false) {
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QKeyEvent event(type, key.qtKey, key.modifiers, XkbKeyCode(key.kernelKey), 0, 0, QString(), autoRepeat);
  QCoreApplication::sendEvent(target, &event);
}

inline void Tap(QWidget* window, const Key& key) {
  SendKey(window, QEvent::KeyPress, key);
  SendKey(window, QEvent::KeyRelease, key);
}

// A double click as Qt delivers it to a widget: press, release, then the second press
// followed by the double-click event, and the release.
inline void DoubleClick(QWidget* widget, Qt::MouseButton button) {
  const QPoint at = widget->rect().center();
  QTest::mousePress(widget, button, Qt::NoModifier, at);
  QTest::mouseRelease(widget, button, Qt::NoModifier, at);
  QTest::mousePress(widget, button, Qt::NoModifier, at);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at), widget->mapToGlobal(QPointF(at)), button, button,
                          Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &doubleClick);
  QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

// Lets the deferred deletions of closed windows run.
inline void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A HalvexDisc that describes the mice as the test says.
class FakeMiceDisc {
 public:
  FakeMiceDisc() { hvx::NativeLibrary::overridePath("HalvexDisc", FAKE_MICE_DISC_PATH); }
  ~FakeMiceDisc() { hvx::NativeLibrary::clearOverrides(); }
  FakeMiceDisc(const FakeMiceDisc&) = delete;
  FakeMiceDisc& operator=(const FakeMiceDisc&) = delete;

  // nullptr: the description call fails.
  void Describe(const char* xml) {
    hvx::NativeFunction<void(const char*)>("HalvexDisc", "FakeMiceDisc_SetDescription")(xml);
  }
  int32_t Calls() const { return hvx::NativeFunction<int32_t()>("HalvexDisc", "FakeMiceDisc_Calls")(); }
};

}  // namespace hvxtest::windows::testing
