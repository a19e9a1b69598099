// The main window by keys alone: every menu letter leads to one place, the Tab chain holds no
// control that a sighted user cannot see, and every focus mark stands out from what surrounds it.
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desk/main/keyboard_reach.h"
#include "tests/desk_main/main_window_fixture.h"
#include "platform/qt/focus_mark.h"
#include "tests/support/focus_mark_probe.h"
#include "tests/support/tab_walk.h"

namespace hvx::desk {
namespace {

using namespace window_tests;

bool waitUntil(const std::function<bool()>& condition, int ms = 10000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The items of one menu (a menu bar's menus, or a menu's items) that share an access key, as
// "path: 'A' in &A, &Another"; hidden items count too, for the keyboard may still find them.
void findSharedKeys(const QList<QAction*>& actions, const QString& path, std::vector<std::string>& shared) {
  std::map<QKeySequence, QStringList> byKey;
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    const QKeySequence key = QKeySequence::mnemonic(action->text());
    if (!key.isEmpty()) byKey[key] << action->text();
    if (QMenu* sub = action->menu()) findSharedKeys(sub->actions(), path + " > " + action->text(), shared);
  }
  for (const auto& [key, texts] : byKey)
    if (texts.size() > 1)
      shared.push_back((path + ": " + key.toString() + " in " + texts.join(QStringLiteral(", "))).toStdString());
}

TEST_F(MainWindowTest, NoTwoItemsOfOneMenuShareAnAccessKey) {
  auto window = makeWindow();
  int bars = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
      ++bars;
      std::vector<std::string> shared;
      findSharedKeys(bar->actions(), top->objectName(), shared);
      for (const std::string& clash : shared) ADD_FAILURE() << clash;
    }
  }
  EXPECT_GE(bars, 1) << "the main window's menu bar was not walked";
}

// Alt and a menu's letter open that menu every time, not in turn with another menu.
TEST_F(MainWindowTest, AltAndAMenusLetterOpenThatMenuEveryTime) {
  auto window = shownWindow();
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
  struct Case {
    Qt::Key key;
    const char* menu;
  } cases[] = {{Qt::Key_T, "&Tests"}, {Qt::Key_S, "Tool&s"}, {Qt::Key_R, "&Remote"}, {Qt::Key_C, "&Computer"}};
  for (const Case& c : cases) {
    for (int press = 1; press <= 3; ++press) {
      SCOPED_TRACE(std::string(c.menu) + " press " + std::to_string(press));
      QTest::keyClick(window.get(), c.key, Qt::AltModifier);
      QWidget* popup = nullptr;
      EXPECT_TRUE(waitUntil([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }));
      auto* menu = qobject_cast<QMenu*>(popup);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->title().toStdString(), c.menu);
      QTest::keyClick(menu, Qt::Key_Escape);
      if (QApplication::activePopupWidget() == menu) QTest::keyClick(menu, Qt::Key_Escape);
      ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    }
  }
}

// Every Tab stop can be seen: the tree, which the page covers in this layout, is none and takes
// no focus (a focus put on it goes on to the next stop); when the layout shows it, it is one.
TEST_F(MainWindowTest, TheTreeIsNoTabStopWhileThePageCoversIt) {
  auto window = shownWindow();
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
  QTreeWidget* tree = window->treeView();
  ASSERT_TRUE(coveredBySiblingsAbove(tree)) << "the page container covers the tree in this layout";
  EXPECT_FALSE(window->treeIsTabStop());

  window->quickLaunch(0)->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return window->quickLaunch(0)->hasFocus(); }));
  const std::vector<testsupport::TabStop> stops = testsupport::walkTabStops(window.get());
  ASSERT_FALSE(stops.empty());
  for (const testsupport::TabStop& stop : stops) {
    SCOPED_TRACE(stop.object);
    EXPECT_NE(stop.object, "tvTreeView");
    QWidget* widget = window->findChild<QWidget*>(QString::fromStdString(stop.object));
    ASSERT_NE(widget, nullptr);
    for (QWidget* w = widget; w != nullptr && w != window.get(); w = w->parentWidget())
      EXPECT_FALSE(coveredBySiblingsAbove(w)) << w->objectName().toStdString() << " is covered";
  }

  tree->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(waitUntil([&] { return !tree->hasFocus() && QApplication::focusWidget() != nullptr; }))
      << "a covered tree kept the focus";

  // A layout that shows the tree makes it a Tab stop again.
  window->findChild<QWidget*>(QStringLiteral("fraContainer"))->hide();
  window->menuItem("mnuViewShortcutsBar")->trigger();
  EXPECT_TRUE(window->treeIsTabStop());
  tree->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(waitUntil([&] { return tree->hasFocus(); }));
  QApplication::processEvents();
  EXPECT_TRUE(tree->hasFocus());
}

// Every control of the window that Tab reaches (the quick-launch pictures, the tree, the page)
// rings itself with pixels changed by 3:1 or more when it takes the keyboard, with the shortcuts
// bar shown and hidden; the tree's current line is ringed too.
TEST_F(MainWindowTest, EveryControlOfTheWindowRingsItselfWhenItTakesTheKeyboard) {
  platform::qt::useProgramFocusMark();
  auto window = shownWindow();
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
  int quickLaunch = 0;
  for (const bool pageShown : {true, false}) {
    SCOPED_TRACE(pageShown ? "with the page" : "with the shortcuts bar");
    if (!pageShown) {
      window->findChild<QWidget*>(QStringLiteral("fraContainer"))->hide();
      window->menuItem("mnuViewShortcutsBar")->trigger();
    }
    EXPECT_GT(testsupport::expectEveryControlRinged(window.get()), 0);
    for (QWidget* control : testsupport::shownTabStops(window.get()))
      quickLaunch += control->objectName().startsWith(QStringLiteral("cmdQuickLaunch"));
  }
  EXPECT_GE(quickLaunch, kQuickLaunchCount) << "every quick-launch picture takes the focus";
}

}  // namespace
}  // namespace hvx::desk
