// The main window by keys alone: every menu letter leads to one place, the Tab chain holds no
// control that a sighted user cannot see, and every focus mark stands out from what surrounds it.
#include <QAbstractButton>
#include <QImage>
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
#include "tests/support/contrast.h"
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

// The colour that most pixels of a set show.
QColor mostCommon(const QImage& image, const std::vector<QPoint>& points) {
  std::map<QRgb, int> counts;
  for (const QPoint& p : points) ++counts[image.pixel(p)];
  QRgb best = 0;
  int most = 0;
  for (const auto& [rgb, count] : counts)
    if (count > most) most = count, best = rgb;
  return QColor(best);
}

// Each button of the window that takes the focus shows a mark when it has it, and the mark has at
// least 3:1 contrast against what the same pixels show without it: the bar, the band, the
// button's own face. The colours are the ones the window draws.
TEST_F(MainWindowTest, EveryFocusMarkOfTheWindowsButtonsStandsOutFromItsSurroundings) {
  auto window = shownWindow();
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
  QWidget* client = window->centralWidget();
  int checked = 0;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!(button->focusPolicy() & Qt::TabFocus) || !button->isVisible()) continue;
    SCOPED_TRACE(button->objectName().toStdString());
    const QRect area(button->mapTo(client, QPoint(0, 0)) - QPoint(3, 3), button->size() + QSize(6, 6));
    window->menuBar()->setFocus();
    client->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !button->hasFocus(); }));
    const QImage without = client->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
    const QImage with = client->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(with.size(), without.size());
    std::vector<QPoint> mark;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) mark.emplace_back(x, y);
    // A ring around the button: at least its outline's length in pixels.
    ASSERT_GE(static_cast<int>(mark.size()), button->width() + button->height()) << "no focus mark is drawn";
    const QColor markColour = mostCommon(with, mark);
    const QColor underneath = mostCommon(without, mark);
    EXPECT_GE(testsupport::contrastRatio(markColour, underneath), 3.0)
        << "mark " << markColour.name().toStdString() << " on " << underneath.name().toStdString();
    ++checked;
  }
  EXPECT_GE(checked, kQuickLaunchCount) << "every quick-launch picture takes the focus";
}

}  // namespace
}  // namespace hvx::desk
