// The main window offscreen, with a page view that shows nothing: what Form_Load builds, the
// placement kept between runs, the layout on the widgets, and what toolbars, tree, quick-launch
// pictures and menus do.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "desk/main/frm_main.h"
#include "tests/desk_main/main_window_fixture.h"
#include "desk/main/global_settings.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "desk/pages/commands/page_commands.h"
#include "desk/pages/commands/save_as.h"
#include "desk/remote/remote_mode.h"
#include "desk/testrun/menus/tests_menu.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

using namespace window_tests;

// The default makeWindow names the computer bench-pc-07, and the root text appends that name. The
// root holds two family nodes with 18 and 8 children, so 1 + 2 + 18 + 8 gives the table's 29
// nodes. History starts as the single page 0. The shown title lblTitle1 has a leading space. With
// the default four cores and both 64-bit flags set, processor items 13 and 14 are both on.
// Form_Load shows no box.
TEST_F(MainWindowTest, FormLoadBuildsCaptionTreeHistoryAndTitles) {
  auto window = makeWindow();
  EXPECT_EQ(window->windowTitle(), "Halvex Pro With Quorvane (local mode)");
  QTreeWidget* tree = window->treeView();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "COMPUTER - bench-pc-07");
  EXPECT_TRUE(root->font(0).bold());
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->childCount(), 18);
  EXPECT_EQ(root->child(1)->childCount(), 8);
  EXPECT_TRUE(root->child(0)->isExpanded());
  EXPECT_EQ(root->child(0)->child(0)->text(0), "Processor");
  EXPECT_EQ(window->pageHost().mlngHistory(), (std::vector<int32_t>{0}));
  EXPECT_EQ(window->pageHost().mlngPageID(), 0);
  auto* pageTitle = window->findChild<QLabel*>("lblTitle1");
  ASSERT_NE(pageTitle, nullptr);
  EXPECT_EQ(pageTitle->text(), " Detailed Information");
  EXPECT_TRUE(pageTitle->font().bold());
  EXPECT_TRUE(window->findChild<QLabel*>("lblTitle0")->isHidden());
  EXPECT_TRUE(window->isMaximized() || (window->windowState() & Qt::WindowMaximized));
  EXPECT_TRUE(window->processorItemEnabled(13));
  EXPECT_TRUE(window->processorItemEnabled(14));
  EXPECT_TRUE(ui_.messageBoxes().empty());
}

// In these cases item 13, which the tests menu captions 64 Bits Registers, is on only where both
// 64-bit flags hold. Item 14 is off only with a single core.
TEST_F(MainWindowTest, ProcessorItemsFollowCoresAndSixtyFourBitSupport) {
  struct Case {
    int32_t cores;
    bool has64, win64, item13, item14;
  } cases[] = {{1, true, true, true, false}, {2, false, true, false, true}, {8, true, false, false, true}};
  for (const Case& c : cases) {
    auto window = makeWindow(c.cores, c.has64, c.win64);
    EXPECT_EQ(window->processorItemEnabled(13), c.item13) << c.cores;
    EXPECT_EQ(window->processorItemEnabled(14), c.item14) << c.cores;
  }
}

// A reader that yields no name leaves the root as "COMPUTER - " and shows no box. A reader that
// throws still lets the window be built: Form_Load reports the error in a box under the fixed
// title.
TEST_F(MainWindowTest, UnreadableComputerNameGivesAnEmptyRootNameAndAFailingReadIsReported) {
  auto unnamed = makeWindow(4, true, true, [] { return std::optional<std::string>(); });
  EXPECT_EQ(unnamed->treeView()->topLevelItem(0)->text(0), "COMPUTER - ");
  EXPECT_TRUE(ui_.messageBoxes().empty());
  auto failing = makeWindow(4, true, true, []() -> std::optional<std::string> { throw RuntimeError(7); });
  ASSERT_FALSE(ui_.messageBoxes().empty());
  EXPECT_EQ(lastBox().title, "Halvex");
  EXPECT_EQ(lastBox().text, "[frmMain-Form_Load] Error no: 0()");
}

// Placement is stored in twips at 15 a pixel, so 1500, 750, 9000, 7500 restore to 100, 50, 600,
// 500. A normal window at 20, 40, 640, 480 saves each value times 15: 300, 600, 9600, 7200.
TEST_F(MainWindowTest, PlacementComesFromSettingsAndAMaximisedWindowSavesItsRestoredSize) {
  SaveMainWindowPlacement(settings_, {1500, 750, 9000, 7500});
  auto window = makeWindow();
  EXPECT_EQ(window->restoredGeometry(), QRect(100, 50, 600, 500));
  window->show();
  QApplication::processEvents();
  // Saved while maximised: the size it returns to, not the screen's.
  settings_.SaveSetting("Settings", "MainLeft", "");
  window->savePlacement();
  EXPECT_EQ(LoadMainWindowPlacement(settings_), (WindowPlacement{1500, 750, 9000, 7500}));
  // A normal window saves where it is now.
  window->setWindowState(Qt::WindowNoState);
  window->setGeometry(20, 40, 640, 480);
  QApplication::processEvents();
  window->savePlacement();
  EXPECT_EQ(LoadMainWindowPlacement(settings_), (WindowPlacement{300, 600, 9600, 7200}));
  // A minimised window saves nothing.
  window->setWindowState(Qt::WindowMinimized);
  // A marker value that any save would overwrite.
  settings_.SaveSetting("Settings", "MainWidth", "1234");
  window->savePlacement();
  EXPECT_EQ(settings_.GetSetting("Settings", "MainWidth", ""), "1234");
}

TEST_F(MainWindowTest, FirstStartRestoresTheDefaultPlacement) {
  // No placement is stored, so the defaults apply. 1000 / 15 = 66.7 rounds to 67, and 6500 / 15 =
  // 433.3 rounds to 433.
  auto window = makeWindow();
  // 1000, 1000, 6500, 6500 twips at 15 twips a pixel.
  EXPECT_EQ(window->restoredGeometry(), QRect(67, 67, 433, 433));
}

// The window is taken out of the maximised state and sized 1000 by 700 so the figures below are
// fixed. The tree's 2000 twips are 133 pixels and 3000 twips are 200. A width given to
// ResizeControls survives the view switches, while a real resize lays the window out again with
// the default width.
TEST_F(MainWindowTest, LayoutOnTheWidgetsAndTheViewSwitchesKeepTheTreeWidth) {
  auto window = makeWindow();
  window->setWindowState(Qt::WindowNoState);
  window->show();
  window->resize(1000, 700);
  QApplication::processEvents();
  QWidget* client = window->centralWidget();
  QWidget* container = window->findChild<QWidget*>("fraContainer");
  QWidget* bar = window->findChild<QWidget*>("lblShortcutsBar");
  QWidget* coolBar = window->coolBar();
  QWidget* titles = window->findChild<QWidget*>("picTitles");
  QTreeWidget* tree = window->treeView();
  ASSERT_TRUE(container && bar && titles);
  // The page container spans the window less 140 twips and covers the tree beneath it.
  EXPECT_EQ(container->x(), 0);
  // 140 twips are 9.3 pixels, hence 9 with one pixel of slack.
  EXPECT_NEAR(container->width(), window->frameGeometry().width() - 9, 1);
  EXPECT_TRUE(container->geometry().contains(tree->geometry()));
  // The titles sit right under the cool bar and the container right under the titles, and the
  // shortcuts bar ends at the client's bottom edge.
  EXPECT_EQ(titles->y(), coolBar->height());
  EXPECT_EQ(container->y(), titles->y() + titles->height());
  EXPECT_EQ(bar->y() + bar->height(), client->height());
  EXPECT_TRUE(bar->isVisible());
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(window->quickLaunch(i)->isVisible());
  // Two pixels separate the container from the shortcuts bar.
  EXPECT_NEAR(container->y() + container->height(), bar->y() - 2, 1);
  EXPECT_EQ(tree->width(), 133) << "2000 twips";

  double treeWidth = 3000;
  window->ResizeControls(treeWidth);
  EXPECT_EQ(tree->width(), 200);

  // Hiding the shortcuts bar also hides the nine pictures and lets the container reach the
  // client's bottom edge.
  window->menuItem("mnuViewShortcutsBar")->trigger();
  EXPECT_FALSE(window->menuItem("mnuViewShortcutsBar")->isChecked());
  EXPECT_FALSE(bar->isVisible());
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(window->quickLaunch(i)->isVisible());
  EXPECT_EQ(container->y() + container->height(), client->height());
  EXPECT_EQ(tree->width(), 200) << "the switch keeps the tree width";

  // Without the cool bar the titles move to the top of the client area.
  window->menuItem("mnuViewToolbar")->trigger();
  EXPECT_FALSE(coolBar->isVisible());
  EXPECT_EQ(titles->y(), 0);
  EXPECT_EQ(container->y(), titles->height());
  EXPECT_EQ(tree->width(), 200);

  // Both views are turned back on before the resize.
  window->menuItem("mnuViewToolbar")->trigger();
  window->menuItem("mnuViewShortcutsBar")->trigger();
  EXPECT_TRUE(coolBar->isVisible());
  EXPECT_TRUE(bar->isVisible());
  // A resize resets the tree width.
  window->resize(1010, 700);
  QApplication::processEvents();
  EXPECT_EQ(tree->width(), 133);
}

// Rows are compared by each toolbar's top, mapped into cool-bar coordinates. The first four
// toolbars share one top. The second row lies below the main toolbar's height, with five pixels of
// slack. The action counts match the tables, and 73 pixels is 1095 twips at 15 a pixel.
TEST_F(MainWindowTest, CoolBarHoldsSixToolbarsInTwoRows) {
  auto window = shownWindow();
  const Toolbar firstRow[] = {Toolbar::kMain, Toolbar::kNavigation, Toolbar::kBatch, Toolbar::kRemote};
  const int rowTop = window->toolbar(Toolbar::kMain)->mapTo(window->coolBar(), QPoint(0, 0)).y();
  for (Toolbar bar : firstRow)
    EXPECT_EQ(window->toolbar(bar)->mapTo(window->coolBar(), QPoint(0, 0)).y(), rowTop);
  const int secondTop = window->toolbar(Toolbar::kComponents)->mapTo(window->coolBar(), QPoint(0, 0)).y();
  EXPECT_GT(secondTop, rowTop + window->toolbar(Toolbar::kMain)->height() - 5);
  EXPECT_EQ(window->toolbar(Toolbar::kComponentsPeriferic)->mapTo(window->coolBar(), QPoint(0, 0)).y(), secondTop);
  EXPECT_EQ(window->toolbar(Toolbar::kComponents)->actions().size(), 12);
  EXPECT_EQ(window->toolbar(Toolbar::kComponentsPeriferic)->actions().size(), 8);
  EXPECT_EQ(window->toolbar(Toolbar::kMain)->actions().size(), 5);
  EXPECT_GE(window->toolbar(Toolbar::kMain)->parentWidget()->height(), 73) << "a band is at least 1095 twips high";
}

// What a screen reader names: every button (on a toolbar or not, a hidden one too, since the tree
// a reader walks holds it) and every control the keyboard reaches, found as a reader finds them,
// through the accessible tree from the window down.
TEST_F(MainWindowTest, EveryButtonAndKeyboardControlHasAnAccessibleName) {
  // These roles count as buttons; any other role counts only when it is focusable.
  auto window = shownWindow();
  const QAccessible::Role buttons[] = {QAccessible::PushButton, QAccessible::ButtonMenu,
                                       QAccessible::ButtonDropDown, QAccessible::CheckBox,
                                       QAccessible::RadioButton, QAccessible::ComboBox};
  std::vector<std::string> unnamed;
  int onToolbars = 0;
  // A std::function lets the lambda call itself. onToolbar stays true for everything below a
  // ToolBar node.
  std::function<void(QAccessibleInterface*, bool)> walk = [&](QAccessibleInterface* item, bool onToolbar) {
    const QAccessible::Role role = item->role();
    const bool button = std::find(std::begin(buttons), std::end(buttons), role) != std::end(buttons);
    // The window itself is skipped. An unnamed control is listed by object name, or ? when there
    // is none, together with its role and description so it can be found.
    if ((button || item->state().focusable) && role != QAccessible::Window && item->text(QAccessible::Name).isEmpty()) {
      QObject* object = item->object();
      unnamed.push_back((object ? object->objectName().toStdString() : std::string("?")) + " (role " +
                        std::to_string(role) + ", description \"" +
                        item->text(QAccessible::Description).toStdString() + "\")");
    }
    if (button && onToolbar && !item->state().invisible) ++onToolbars;   // not a hidden overflow mark
    const bool toolbar = onToolbar || role == QAccessible::ToolBar;
    // A list's or a tree's children are its rows, named by their text.
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table) return;
    for (int i = 0; i < item->childCount(); ++i)
      if (QAccessibleInterface* child = item->child(i)) walk(child, toolbar);
  };
  // The walk starts from the window's own interface, as a reader does.
  walk(QAccessible::queryAccessibleInterface(window.get()), false);
  // The visible buttons reached under toolbars must equal the number of toolbarButtons entries, so
  // none is missing from the accessible tree.
  EXPECT_EQ(onToolbars, static_cast<int>(toolbarButtons().size())) << "every toolbar button was reached";
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
}

// Each button pushes its page, even page 0 again through PC, so the expected history grows by one
// per row.
TEST_F(MainWindowTest, ComponentButtonsPushTheirPages) {
  auto window = makeWindow();
  struct Row {
    Toolbar bar;
    const char* key;
    int32_t page;
  } rows[] = {{Toolbar::kComponents, "CPU", 201},       {Toolbar::kComponents, "Modem", 109},
              {Toolbar::kComponents, "Monitor", 207},   {Toolbar::kComponents, "Snapshot", 4},
              {Toolbar::kComponentsPeriferic, "Parallel", 114}, {Toolbar::kComponentsPeriferic, "SystemDevices", 118},
              {Toolbar::kComponents, "PC", 0}};
  std::vector<int32_t> history{0};
  for (const Row& r : rows) {
    QAction* action = toolbarAction(*window, r.bar, r.key);
    ASSERT_NE(action, nullptr);
    action->trigger();
    history.push_back(r.page);
    EXPECT_EQ(window->pageHost().mlngPageID(), r.page) << r.key;
  }
  EXPECT_EQ(window->pageHost().mlngHistory(), history);
}

// Hardware, Configuration, Snapshot and Information twice push 1, 2, 4, 0, 0 onto the starting 0.
TEST_F(MainWindowTest, MenusQuickLaunchAndNavigationMoveThroughTheHistory) {
  auto window = makeWindow();
  PageHost& host = window->pageHost();
  window->menuItem("mnuComputerHardware")->trigger();
  window->menuItem("mnuComputerConfiguration")->trigger();
  window->menuItem("mnuComputerSnapshot")->trigger();
  window->menuItem("mnuComputerInformation")->trigger();
  window->menuItem("mnuComputerInformation")->trigger();   // F3 pushes page 0 even when shown
  EXPECT_EQ(host.mlngHistory(), (std::vector<int32_t>{0, 1, 2, 4, 0, 0}));
  EXPECT_EQ(window->menuItem("mnuComputerInformation")->shortcut(), QKeySequence(Qt::Key_F3));

  // Two Backs from position 5 reach position 3, page 4. First goes to position 0 and Next to
  // position 1, page 1. Computer Information then drops 2, 4, 0, 0 and pushes 0.
  toolbarAction(*window, Toolbar::kNavigation, "Back")->trigger();
  toolbarAction(*window, Toolbar::kNavigation, "Back")->trigger();
  EXPECT_EQ(host.mlngPageID(), 4);
  window->menuItem("mnuViewNavigationItem(2)")->trigger();   // First
  EXPECT_EQ(host.mlngHistoryPos(), 0);
  window->menuItem("mnuViewNavigationItem(0)")->trigger();   // Back at the first entry: nothing
  EXPECT_EQ(host.mlngHistoryPos(), 0);
  window->menuItem("mnuViewNavigationItem(1)")->trigger();   // Next
  EXPECT_EQ(host.mlngPageID(), 1);
  window->cmdQuickLaunch_Click(2);                           // Computer Information
  EXPECT_EQ(host.mlngHistory(), (std::vector<int32_t>{0, 1, 0})) << "pushing after Back drops the rest";
  toolbarAction(*window, Toolbar::kNavigation, "Next")->trigger();
  EXPECT_EQ(host.mlngHistoryPos(), 2) << "Next at the last entry does nothing";
  window->menuItem("mnuViewRefresh")->trigger();
  EXPECT_EQ(host.mlngHistory().size(), 3u) << "Refresh does not push";
}

// The start page 0 belongs to the properties family, so N115 opens 101. N999 has no page, so page
// 0 is pushed again, which leaves history 0, 101, 0, 0.
TEST_F(MainWindowTest, TreeNodeClickFollowsThePageFamily) {
  auto window = makeWindow();
  PageHost& host = window->pageHost();
  window->tvTreeView_NodeClick("N115");
  EXPECT_EQ(host.mlngPageID(), 101) << "properties family at the start";
  window->tvTreeView_NodeClick("N0");
  EXPECT_EQ(host.mlngPageID(), 0);
  window->tvTreeView_NodeClick("N999");
  EXPECT_EQ(host.mlngPageID(), 0) << "an unknown node pushes the current page again";
  EXPECT_EQ(host.mlngHistory().size(), 4u);
}

// --- The keyboard reaches what the mouse reaches -------------------------------------------------

QTreeWidgetItem* treeNode(QTreeWidget* tree, const char* key) {
  // Walks every item, nested ones too, and matches the node key kept as user data in column 0. A
  // missing key records a failure without ending the test, and the caller then asserts on null.
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
    if ((*it)->data(0, Qt::UserRole).toString() == QLatin1String(key)) return *it;
  ADD_FAILURE() << "no tree node " << key;
  return nullptr;
}

void clickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
  // Scrolling first puts the item's rectangle inside the viewport, so the click at its centre
  // lands on the item.
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
}

// A key as the window system sends it to the widget with the focus, with the text it types.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // keyClick sends both the press and the release.
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Return and Enter on a tree node open the page a click on it opens, in whichever page family
// is current: the click and the key start from the same page shown.
TEST_F(MainWindowTest, ReturnAndEnterOnATreeNodeOpenThePageAClickOpens) {
  // Each case shows its start page, clicks the node and notes the page and history length. It then
  // shows the start page again and presses the key on the same node. The start page sets the
  // family: from page 0, N116 opens its properties page 102. From mnuTestsMemory(1), page 202,
  // N115 opens its tests page 201 and N117 opens 109. Keypad Enter carries the keypad modifier.
  struct Case {
    const char* node;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* startMenuItem;   // what is shown before the click and before the key
    int32_t page;
  } cases[] = {
      {"N116", Qt::Key_Return, Qt::NoModifier, "mnuComputerInformation", 102},
      {"N116", Qt::Key_Enter, Qt::KeypadModifier, "mnuComputerInformation", 102},
      {"N115", Qt::Key_Return, Qt::NoModifier, "mnuTestsMemory(1)", 201},
      {"N117", Qt::Key_Return, Qt::NoModifier, "mnuTestsMemory(1)", 109},
      {"N1", Qt::Key_Enter, Qt::KeypadModifier, "mnuComputerConfiguration", 1},
      {"N205", Qt::Key_Return, Qt::NoModifier, "mnuComputerInformation", 25},
  };
  auto window = shownWindow();
  PageHost& host = window->pageHost();
  QTreeWidget* tree = window->treeView();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " key " + std::to_string(c.key));
    QTreeWidgetItem* node = treeNode(tree, c.node);
    ASSERT_NE(node, nullptr);
    window->menuItem(c.startMenuItem)->trigger();
    clickNode(tree, node);
    const int32_t clicked = host.mlngPageID();
    const size_t afterClick = host.mlngHistory().size();
    window->menuItem(c.startMenuItem)->trigger();
    tree->setFocus();
    tree->setCurrentItem(node);
    // The start item pushed one page and making the node current pushed none, so only the key can
    // account for the next push.
    ASSERT_EQ(host.mlngHistory().size(), afterClick + 1) << "choosing the node opened something";
    pressKey(tree, c.key, c.modifiers);
    EXPECT_EQ(host.mlngPageID(), clicked);
    EXPECT_EQ(host.mlngPageID(), c.page);
    EXPECT_EQ(host.mlngHistory().size(), afterClick + 2) << "one page pushed, as a click pushes";
  }
  EXPECT_TRUE(ui_.messageBoxes().empty());
}

// Moving through the tree only moves, so a reader's user can browse the nodes; Space, part of
// the tree's type-ahead search, opens nothing either, nor does Return with Ctrl or Alt.
TEST_F(MainWindowTest, MovingThroughTheTreeOpensNoPage) {
  // Each case restarts from N116. Arrow, Home and End move the current item; Space, and Return
  // with Ctrl or Alt, leave it where it is. In no case does the history change or the shown page
  // differ from its last entry.
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool moves;
  } cases[] = {{Qt::Key_Down, Qt::NoModifier, true},   {Qt::Key_Up, Qt::NoModifier, true},
               {Qt::Key_End, Qt::NoModifier, true},    {Qt::Key_Home, Qt::NoModifier, true},
               {Qt::Key_Space, Qt::NoModifier, false}, {Qt::Key_Return, Qt::ControlModifier, false},
               {Qt::Key_Return, Qt::AltModifier, false}};
  auto window = makeWindow();
  window->show();
  QApplication::processEvents();
  PageHost& host = window->pageHost();
  QTreeWidget* tree = window->treeView();
  // Taken before any key and compared after each one.
  const std::vector<int32_t> history = host.mlngHistory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QTreeWidgetItem* start = treeNode(tree, "N116");
    tree->setFocus();
    tree->setCurrentItem(start);
    pressKey(tree, c.key, c.modifiers);
    EXPECT_EQ(tree->currentItem() != start, c.moves);
    EXPECT_EQ(host.mlngHistory(), history);
    EXPECT_EQ(host.mlngPageID(), history.back());
  }
}

// The component toolbars' buttons take no keyboard focus; Computer > Components carries each
// of them and opens the page the button opens, SCSI's too, which no other menu or node opens.
TEST_F(MainWindowTest, ComputerComponentsMenuOpensEveryComponentButtonsPage) {
  // For each component button, the button's page is taken first. Page 0 is then shown, so the page
  // after the item comes from the item and not from the button. The item is named
  // mnuComputerComponent(key) and carries the button's caption. The submenu must hold exactly as
  // many items as the two toolbars have buttons.
  auto window = makeWindow();
  PageHost& host = window->pageHost();
  int items = 0;
  for (const ToolbarButtonSpec& spec : toolbarButtons()) {
    if (spec.toolbar != Toolbar::kComponents && spec.toolbar != Toolbar::kComponentsPeriferic) continue;
    SCOPED_TRACE(spec.key);
    QAction* item = window->menuItem(std::string("mnuComputerComponent(") + spec.key + ")");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8(spec.caption));
    toolbarAction(*window, spec.toolbar, spec.key)->trigger();
    const int32_t byButton = host.mlngPageID();
    window->menuItem("mnuComputerInformation")->trigger();
    item->trigger();
    EXPECT_EQ(host.mlngPageID(), byButton);
    EXPECT_EQ(host.mlngPageID(), spec.pageId);
    ++items;
  }
  EXPECT_EQ(items, static_cast<int>(window->toolbar(Toolbar::kComponents)->actions().size() +
                                    window->toolbar(Toolbar::kComponentsPeriferic)->actions().size()));
  QAction* components = window->menuItem("mnuComputerComponents");
  ASSERT_NE(components, nullptr);
  EXPECT_TRUE(components->isVisible());
  EXPECT_EQ(static_cast<int>(components->menu()->actions().size()), items);
}

// The quick-launch pictures are Tab stops that Space, Return and Enter press as a click does.
TEST_F(MainWindowTest, QuickLaunchPicturesArePressedByKeys) {
  // Each case starts from page 1, so the press visibly pushes page 0. Events are processed in 20
  // ms steps for up to 30 seconds until the history grows.
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  auto window = shownWindow();
  PageHost& host = window->pageHost();
  QToolButton* computerInformation = window->quickLaunch(2);
  EXPECT_TRUE(computerInformation->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(computerInformation->accessibleName(), "Computer Information");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    window->menuItem("mnuComputerHardware")->trigger();
    const size_t before = host.mlngHistory().size();
    computerInformation->setFocus();
    pressKey(computerInformation, c.key, c.modifiers);
    // A key's press is animated: the click comes once the button has been seen down.
    QElapsedTimer waited;
    waited.start();
    while (host.mlngHistory().size() == before && waited.elapsed() < 30000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(host.mlngHistory().size(), before + 1);
    EXPECT_EQ(host.mlngPageID(), 0);
  }
}

// Reports and the four hidden items without a function show plain boxes with no icon. Each
// launcher item fails here and shows its failure text with the exclamation icon, and the fixed
// title replaces Error. Scan Disk shows a plain advice box instead. The USB and network tools
// report the missing file, and the net tool's click handler reports it the same way as its menu
// item. In a window whose program folder has no help, each help item reports error 53 with its
// procedure name.
TEST_F(MainWindowTest, CommandBoxesAndLauncherFailures) {
  auto window = makeWindow();
  toolbarAction(*window, Toolbar::kMain, "Reports")->trigger();
  EXPECT_EQ(lastBox().text, "Reports not implemented");
  EXPECT_EQ(lastBox().title, "Halvex");
  EXPECT_EQ(lastBox().icon, MessageIcon::kNone);

  for (const char* item : {"mnuFileSendbyEmail", "mnuComputerSoftware", "mnuComputerOperatingSystem", "mnuComputerDevices"}) {
    window->menuItem(item)->trigger();
    EXPECT_EQ(lastBox().text, "This function is not implemented in the current version") << item;
    EXPECT_EQ(lastBox().icon, MessageIcon::kNone);
  }

  struct Row {
    const char* item;
    const char* text;
  } launchers[] = {
      {"mnuToolsMSEventViewer", "[StartEventViewer] Error: 1001, Event Viewer Is Unavailable At This Time"},
      {"mnuToolsMSTaskMgr", "[StartTaskManager] Error: 1002, Task Manager Is Unavailable At This Time"},
      {"mnuToolsMSSysEdit", "[StartSysEdit] Error: 1003, System Edit Is Unavailable At This Time"},
      {"mnuToolsMSPerfMon", "[StartPerfMonitor] Error: 1004, Performance Monitor Is Unavailable At This Time"},
      {"mnuToolsMSSysInfo", "[StartSysInfo] Error: 1000, System Information Is Unavailable At This Time"},
      {"mnuToolsMSMouse", "[StartMSMouse] Error: 1011, MSMouse Is Unavailable At This Time"},
      {"mnuToolsMSJoystick", "[StartMSJoystick] Error: MSJoystick Is Unavailable At This Time"},
  };
  for (const Row& r : launchers) {
    window->menuItem(r.item)->trigger();
    EXPECT_EQ(lastBox().text, r.text);
    EXPECT_EQ(lastBox().title, "Halvex") << "the title Error shows as the product word";
    EXPECT_EQ(lastBox().icon, MessageIcon::kExclamation);
  }
  window->menuItem("mnuToolsMSScanDisk")->trigger();
  EXPECT_EQ(lastBox().text.rfind("If you are running Windows 2000, XP, 2003 or later", 0), 0u);
  EXPECT_EQ(lastBox().icon, MessageIcon::kNone);

  window->menuItem("mnuToolsUSB")->trigger();
  EXPECT_EQ(lastBox().title, "Halvex");
  EXPECT_EQ(lastBox().text, "File not found: USBView");
  window->menuItem("mnuToolsNetCard")->trigger();
  EXPECT_EQ(lastBox().text, "File not found: NetCardTool/HalvexNet");
  window->manchLaunchNetTool_onclick();
  EXPECT_EQ(lastBox().text, "File not found: NetCardTool/HalvexNet");

  // A program folder without a help file.
  window.reset();
  // The same defaults, except the computer name pc and a program folder that does not exist.
  window = makeWindow(4, true, true, [] { return std::optional<std::string>("pc"); }, "/nonexistent-program-folder");
  window->menuItem("mnuHelpContents")->trigger();
  EXPECT_EQ(lastBox().text.rfind("[mnuHelpContents_Click] Error: 53 - File not found: ", 0), 0u) << lastBox().text;
  window->menuItem("mnuHelpIndex")->trigger();
  EXPECT_EQ(lastBox().text.rfind("[mnuHelpIndex_Click] Error: 53 - ", 0), 0u);
  window->menuItem("mnuHelpSearchForHelpOn")->trigger();
  EXPECT_EQ(lastBox().text.rfind("[mnuHelpSearchForHelpOn_Click] Error: 53 - ", 0), 0u);
}

// The page view is the fixture's NullPageView, which records the outside address. The web site
// item hands it kWebSite. Even after several event passes the page is not marked ready and holds
// no document.
TEST_F(MainWindowTest, WebSiteIsAnOutsidePageWithoutFillIn) {
  auto window = makeWindow();
  auto* view = dynamic_cast<NullPageView*>(window->pageView());
  ASSERT_NE(view, nullptr);
  window->menuItem("mnuHelpWeb")->trigger();
  EXPECT_EQ(view->outsideUrl(), frmMain::kWebSite);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_FALSE(window->pageHost().mbPageReady());
  EXPECT_EQ(window->pageHost().document(), nullptr);
}

// A fresh window for each way. The menu item, the main toolbar's Exit and quick-launch picture 8
// each hide the window and leave MainLeft in the store.
TEST_F(MainWindowTest, ExitCommandsCloseTheWindowAndSaveThePlacement) {
  for (int way = 0; way < 3; ++way) {
    auto window = makeWindow();
    window->show();
    QApplication::processEvents();
    if (way == 0) window->menuItem("mnuFileExit")->trigger();
    if (way == 1) toolbarAction(*window, Toolbar::kMain, "Exit")->trigger();
    if (way == 2) window->cmdQuickLaunch_Click(8);
    EXPECT_FALSE(window->isVisible()) << way;
    EXPECT_TRUE(settings_.contains("Settings", "MainLeft"));
  }
  // A throwaway window, built only to read the shortcut.
  EXPECT_EQ(makeWindow()->menuItem("mnuFileExit")->shortcut(), QKeySequence("Ctrl+X"));
}

// Items for functions without code are hidden. The Reports menu, ninth in the bar at index 8, is
// hidden as well. Both view switches start checked, and Tests items 8 and 13 to 16 are hidden.
TEST_F(MainWindowTest, HiddenItemsAndMenuBarOrder) {
  auto window = makeWindow();
  for (const char* hidden : {"mnuFileSendbyEmail", "mnuComputerSoftware", "mnuComputerOperatingSystem",
                             "mnuComputerDevices", "mnuToolsSystemStress", "mnuToolsBenchmarks"})
    EXPECT_FALSE(window->menuItem(hidden)->isVisible()) << hidden;
  QStringList titles;
  for (QAction* menu : window->menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Computer", "&Remote", "C&onnection", "&Tests", "&Batch testing",
                                 "Tool&s", "Re&ports", "&View", "&Help"}));
  EXPECT_FALSE(window->menuBar()->actions()[8]->isVisible()) << "Reports is hidden";
  EXPECT_TRUE(window->menuItem("mnuViewToolbar")->isChecked());
  EXPECT_TRUE(window->menuItem("mnuViewShortcutsBar")->isChecked());
  for (int hiddenKind : {8, 13, 14, 15, 16})
    EXPECT_FALSE(window->menuItem("mnuTestsItem(" + std::to_string(hiddenKind) + ")")->isVisible()) << hiddenKind;
}

// mnuTestsProcessor runs from 0 to 14 and has no 15. Item 0 runs all tests, 2 is a separator, and
// 13 and 14 are the items whose state follows the processor checks. Captions keep their trailing
// spaces.
TEST_F(MainWindowTest, TestsMenuHoldsEveryKindWithItsTests) {
  auto window = makeWindow();
  EXPECT_EQ(window->menuItem("mnuTestsProcessor(0)")->text(), "&Run All Tests");
  EXPECT_TRUE(window->menuItem("mnuTestsProcessor(2)")->isSeparator());
  EXPECT_EQ(window->menuItem("mnuTestsProcessor(13)")->text(), "64 Bits Registers");
  EXPECT_EQ(window->menuItem("mnuTestsProcessor(14)")->text(), "SSSE3 Operations ");
  EXPECT_EQ(window->menuItem("mnuTestsProcessor(15)"), nullptr);
  EXPECT_EQ(window->menuItem("mnuTestsCDDVD(6)")->text(), "&Quick Test");
  EXPECT_EQ(window->menuItem("mnuNetworkAdapterTests(5)")->text(), "&Write Test");
  EXPECT_EQ(window->menuItem("mnuTestsSerial(1)")->text(), "&Select Test");
  // "&Select Tests" opens the kind's page, waits for it and runs nothing.
  window->menuItem("mnuTestsMemory(1)")->trigger();
  // 202 is memory's tests page, and mbPageReady shows the command waited for the page.
  EXPECT_EQ(window->pageHost().mlngPageID(), 202);
  EXPECT_TRUE(window->pageHost().mbPageReady());
  EXPECT_TRUE(ui_.messageBoxes().empty());
}

// With remote mode the batch windows get its batch link and their test windows its test link,
// and the manual windows its starter link and test link, by which their runs go to the tested
// computer while it is up; without it all stay local.
TEST_F(MainWindowTest, BatchAndManualWindowsFollowRemoteModeWhenThereIsOne) {
  {
    // The first window is made inside a block, so it is gone before the remote-mode window is
    // built. Without remote mode every link is null and runs stay local.
    auto window = makeWindow();
    const frmBatchFile::Services& batch = window->testsMenuCommands().batchServices();
    EXPECT_EQ(batch.remote, nullptr);
    EXPECT_EQ(batch.runOptions.window.remote, nullptr);
    EXPECT_EQ(window->testsMenuCommands().manualServices().remote, nullptr);
    EXPECT_EQ(window->testsMenuCommands().manualServices().runOptions.window.remote, nullptr);
  }
  // One RemoteMode serves as both the test link and the starter link, so the pointers compare
  // equal to it cast to each interface.
  remote::RemoteMode mode;
  auto window = makeWindow(4, true, true, [] { return std::optional<std::string>("bench-pc-07"); }, dataFolder(), &mode);
  const frmBatchFile::Services& batch = window->testsMenuCommands().batchServices();
  ASSERT_NE(batch.remote, nullptr);
  EXPECT_FALSE(batch.remote->connected());   // not started: batches run here
  // newTestRequest gives an object even while not connected.
  EXPECT_NE(batch.remote->newTestRequest(), nullptr);
  EXPECT_EQ(batch.runOptions.window.remote, static_cast<IRemoteTestLink*>(&mode));
  const ManualWindowServices& manual = window->testsMenuCommands().manualServices();
  EXPECT_EQ(manual.remote, static_cast<IRemoteStarterLink*>(&mode));
  EXPECT_EQ(manual.runOptions.window.remote, static_cast<IRemoteTestLink*>(&mode));
}

// Writes into an optional that the test owns. clear empties it and setText stores the text, so a
// cleared clipboard and an empty string can be told apart. The optional must outlive the window
// that holds this clipboard.
class RecordingClipboard : public IClipboard {
 public:
  explicit RecordingClipboard(std::optional<std::string>* text) : text_(text) {}
  void clear() override { text_->reset(); }
  void setText(const std::string& t) override { *text_ = t; }

 private:
  // Not owned.
  std::optional<std::string>* text_;
};

// Processes events in 20 ms slices until done holds or ten seconds pass. It returns quietly on
// timeout, so callers check the state themselves.
void pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Snapshot settings are loaded into the store before the window is made. On page 4 the test-log
// copy leaves the clipboard as it was, not even cleared. Copy All as text starts with Snapshot
// Information. On the memory page a set log is copied as HTML verbatim. After Clear Test Log the
// copy sets an empty string, which differs from a cleared clipboard.
TEST_F(MainWindowTest, EditMenuCopiesAndClearsThePageShownAndPageFourHoldsTheReport) {
  LoadSnapshotSettings(settings_);
  auto window = makeWindow();
  // The value "before" shows whether a copy touched the clipboard at all.
  std::optional<std::string> clipboard = std::string("before");
  window->setPageCommandParts(nullptr, std::make_unique<RecordingClipboard>(&clipboard));

  window->menuItem("mnuComputerSnapshot")->trigger();
  pumpUntil([&] { return window->pageHost().mbPageReady(); });
  ASSERT_EQ(window->pageHost().mlngPageID(), 4);
  // No class answers here, yet the report's owner and ratings are there.
  EXPECT_NE(window->pageHost().document()->getElementById("divContent").innerHTML().find("Ratings"), std::string::npos);
  window->menuItem("mnuEditCopy(2)")->trigger();   // page 4 has no test log
  EXPECT_EQ(clipboard, "before");
  window->menuItem("mnuEditCopy(0)")->trigger();
  ASSERT_TRUE(clipboard);
  EXPECT_EQ(clipboard->rfind("Snapshot Information", 0), 0u) << *clipboard;

  window->tbComponents_ButtonClick("memory");
  pumpUntil([&] { return window->pageHost().mbPageReady(); });
  window->pageHost().SetTestLogHTML("<p>Flood 0: Passed</p>");
  window->menuItem("mnuEditCopy(3)")->trigger();
  EXPECT_EQ(clipboard, "<p>Flood 0: Passed</p>");
  window->menuItem("mnuEditClearTestLog")->trigger();
  window->menuItem("mnuEditCopy(3)")->trigger();
  EXPECT_EQ(clipboard, "");
  EXPECT_TRUE(ui_.messageBoxes().empty());
}

// GlobalSettings is changed after loading, so page 4 sees an owner value that starts with a middle
// dot. Building the page then shows a box under the fixed title that names SnapOwner.
TEST_F(MainWindowTest, PageFourWarnsWhatIsWrongWithTheOwnerSetting) {
  LoadSnapshotSettings(settings_);
  GlobalSettings().SnapOwner = "\u00B7only one";
  auto window = makeWindow();
  window->menuItem("mnuComputerSnapshot")->trigger();
  pumpUntil([&] { return window->pageHost().mbPageReady(); });
  LoadSnapshotSettings(settings_);
  ASSERT_FALSE(ui_.messageBoxes().empty());
  EXPECT_EQ(lastBox().title, "Halvex");
  EXPECT_NE(lastBox().text.find("SnapOwner"), std::string::npos) << lastBox().text;
}

}  // namespace
}  // namespace hvx::desk
