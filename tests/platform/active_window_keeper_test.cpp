#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "platform/qt/active_window_keeper.h"

namespace {

// The keeper stays installed for the process, as in the programs.
void keepActiveWindowOnce() {
  static const bool installed = (hvx::platform::qt::keepActiveWindowAcrossPopups(*qApp), true);
  (void)installed;
}

// A window with a field, shown and active on the offscreen display.
struct Window {
  explicit Window(QWidget* parent = nullptr) : widget(parent, parent ? Qt::Dialog : Qt::Window), field(&widget) {
    widget.resize(200, 100);
    field.setFocus();
    widget.show();
  }
  bool activated() {
    widget.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &widget; });
  }
  QWidget widget;
  QLineEdit field;
};

// A dialog accepted while its completion list is still open: the display hands the keyboard back
// to the window beneath while the list (a popup) is open, so the toolkit leaves no window active
// and no field focused, until the keeper mends it once the list has closed.
TEST(ActiveWindowKeeper, TheWindowHoldingTheKeyboardIsActiveAgainOnceThePopupCloses) {
  keepActiveWindowOnce();
  Window owner;
  ASSERT_TRUE(owner.activated());
  Window dialog(&owner.widget);
  ASSERT_TRUE(dialog.activated());
  QWidget list(&dialog.field, Qt::Popup);
  list.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &list; }));

  dialog.widget.hide();
  owner.widget.windowHandle()->requestActivate();   // as the window manager does
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == owner.widget.windowHandle(); }));
  list.hide();

  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner.widget; }))
      << "active window: " << (QApplication::activeWindow() ? "another" : "none");
  EXPECT_TRUE(owner.field.hasFocus());
}

// Focus gone to another program while the popup was open: no window of ours is made active.
TEST(ActiveWindowKeeper, MakesNoWindowActiveWhileTheKeyboardIsWithAnotherProgram) {
  keepActiveWindowOnce();
  Window owner;
  ASSERT_TRUE(owner.activated());
  Window dialog(&owner.widget);
  ASSERT_TRUE(dialog.activated());
  QWidget list(&dialog.field, Qt::Popup);
  list.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &list; }));

  dialog.widget.hide();
  QWindowSystemInterface::handleWindowActivated(nullptr);   // another program's window took it
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == nullptr; }));
  list.hide();

  // The keeper's look comes after the events queued by the hiding.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

}  // namespace
