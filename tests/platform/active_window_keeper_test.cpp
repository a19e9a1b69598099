#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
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

// A window with a dialog over it whose field's completion list (a popup) is open; the keeper
// installed. Each test then hides the dialog, hands the display's focus somewhere and closes the
// list, as a dialog accepted with its list still open does.
class ActiveWindowKeeper : public ::testing::Test {
 protected:
  void SetUp() override {
    keepActiveWindowOnce();
    ASSERT_TRUE(owner_.activated());
    dialog_ = std::make_unique<Window>(&owner_.widget);
    ASSERT_TRUE(dialog_->activated());
    list_ = std::make_unique<QWidget>(&dialog_->field, Qt::Popup);
    list_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == list_.get(); }));
    dialog_->widget.hide();
  }
  void TearDown() override {
    list_.reset();
    dialog_.reset();
  }
  Window owner_;
  std::unique_ptr<Window> dialog_;
  std::unique_ptr<QWidget> list_;
};

// The display hands the keyboard back to the window beneath while the list is open, so the
// toolkit leaves no window active and no field focused, until the keeper mends it once the list
// has closed.
TEST_F(ActiveWindowKeeper, TheWindowHoldingTheKeyboardIsActiveAgainOnceThePopupCloses) {
  owner_.widget.windowHandle()->requestActivate();   // as the window manager does
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == owner_.widget.windowHandle(); }));
  list_->hide();

  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner_.widget; }))
      << "active window: " << (QApplication::activeWindow() ? "another" : "none");
  EXPECT_TRUE(owner_.field.hasFocus());
}

// Focus gone to another program while the list was open: no window of ours is made active.
TEST_F(ActiveWindowKeeper, MakesNoWindowActiveWhileTheKeyboardIsWithAnotherProgram) {
  QWindowSystemInterface::handleWindowActivated(nullptr);   // another program's window took it
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == nullptr; }));
  list_->hide();

  // The keeper's look comes after the events queued by the hiding.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

}  // namespace
