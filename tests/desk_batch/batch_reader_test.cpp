// What a screen reader is given of the batch window: every line of the tests tree as a check box
// with its tick, told again when Space changes it, and what the batch holds, said by the tree and
// by the window itself when it opens and after Load.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <string>
#include <vector>

#include "desk/testrun/batch/frm_batch_file.h"
#include "platform/qt/radio_group_tab_stop.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/support/listening_bridge.h"

namespace hvx::desk::testing {
namespace {

// One event a reader's bridge was told, with what its item answered at that moment.
struct Told {
  QAccessible::Event type;
  bool checkedChanged;
  std::string name;
  bool checked;
  QAccessible::Role role;
  bool ofALine;   // the item is a line of the tests tree
};
std::vector<Told>& told() {
  static std::vector<Told> events;
  return events;
}
void hear(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (!item) return;
  const bool checkedChanged = event->type() == QAccessible::StateChanged &&
                              static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked;
  QAccessibleInterface* above = item->parent();
  const bool ofALine = item->role() == QAccessible::CheckBox && above && above->role() == QAccessible::Tree;
  told().push_back({event->type(), checkedChanged, item->text(QAccessible::Name).toStdString(), item->state().checked,
                    item->role(), ofALine});
}
// The notices shown to a reader since the last clearing, in order.
std::vector<std::string> notices() {
  std::vector<std::string> texts;
  for (const Told& event : told())
    if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) texts.push_back(event.name);
  return texts;
}

class BatchReader : public BatchWindow {
 protected:
  BatchReader() { told().clear(); }

  // The reader's item of a line, found as a reader finds it: among the tree's children.
  static QAccessibleInterface* itemOf(frmBatchFile& window, const std::string& key) {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window.tvTests());
    const QString caption = window.node(key)->text(0);
    for (int i = 0; i < tree->childCount(); ++i) {
      QAccessibleInterface* item = tree->child(i);
      if (item && item->text(QAccessible::Name) == caption &&
          window.tvTests()->itemAt(window.tvTests()->viewport()->mapFromGlobal(item->rect().center())) ==
              window.node(key))
        return item;
    }
    return nullptr;
  }
  // The tests the tree offers: the lines two levels below the root.
  static int testsOffered(frmBatchFile& window) {
    int tests = 0;
    for (QTreeWidgetItemIterator it(window.tvTests()); *it; ++it)
      if ((*it)->parent() && (*it)->parent()->parent()) ++tests;
    return tests;
  }
  static std::string description(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description).toStdString();
  }
  static std::unique_ptr<frmBatchFile> shown(std::unique_ptr<frmBatchFile> window) {
    window->show();
    window->activateWindow();
    window->tvTests()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->tvTests()->hasFocus(); }, 5000));
    return window;
  }
};

// A test is a check box with the tick its box shows and nothing to expand; a group is a check box
// that is expanded or collapsed and says how many of its tests are ticked.
TEST_F(BatchReader, EachLineIsACheckBoxWithItsTick) {
  auto window = shown(open());
  userTicks(*window, "T2_4", true);
  struct Case {
    const char* key;
    bool checked;
  };
  for (const Case& c : {Case{"T2_4", true}, Case{"T2_8", false}, Case{"T1_1", false}}) {
    QAccessibleInterface* test = itemOf(*window, c.key);
    ASSERT_NE(test, nullptr) << c.key;
    EXPECT_EQ(test->role(), QAccessible::CheckBox) << c.key;
    const QAccessible::State state = test->state();
    EXPECT_TRUE(state.checkable) << c.key;
    EXPECT_EQ(state.checked, c.checked) << c.key;
    EXPECT_FALSE(state.expanded || state.expandable || state.collapsed) << c.key << ": a test does not open";
  }
  QAccessibleInterface* memory = itemOf(*window, "T2");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->role(), QAccessible::CheckBox);
  EXPECT_TRUE(memory->state().expanded);
  EXPECT_FALSE(memory->state().checked);
  EXPECT_EQ(memory->text(QAccessible::Description).toStdString(), "1 of 8 tests ticked");
  userTicks(*window, "T2", true);
  EXPECT_TRUE(memory->state().checked);
  EXPECT_EQ(memory->text(QAccessible::Description).toStdString(), "8 of 8 tests ticked");

  // A collapsed group's tests are not among the lines a reader is given.
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window->tvTests());
  const int before = tree->childCount();
  window->node("T2")->setExpanded(false);
  EXPECT_TRUE(memory->state().collapsed);
  EXPECT_FALSE(memory->state().expanded);
  EXPECT_EQ(tree->childCount(), before - 8);
  EXPECT_EQ(itemOf(*window, "T2_4"), nullptr);
}

// Space on the current line ticks or clears it, and the reader is told the line's box changed;
// the focus reaching a line names a check box with its tick.
TEST_F(BatchReader, SpaceTellsTheReaderTheNewTick) {
  hvx::testing::ListeningBridge bridge(&hear);
  auto window = shown(open());
  QTreeWidget* tree = window->tvTests();
  tree->setCurrentItem(window->node("T1_2"));
  ASSERT_FALSE(told().empty());
  const Told focus = told().back();
  EXPECT_EQ(focus.type, QAccessible::Focus);
  EXPECT_EQ(focus.name, "32 bits registers test");
  for (bool expected : {true, false}) {
    told().clear();
    QTest::keyClick(tree, Qt::Key_Space);
    ASSERT_EQ(window->node("T1_2")->checkState(0) == Qt::Checked, expected);
    bool heard = false;
    for (const Told& event : told())
      heard = heard || (event.checkedChanged && event.name == "32 bits registers test" && event.checked == expected);
    EXPECT_TRUE(heard) << "Space " << (expected ? "ticking" : "clearing") << " the box is told";
  }
  // A group's box tells its own change too, and each of its tests'.
  told().clear();
  tree->setCurrentItem(window->node("T8"));
  QTest::keyClick(tree, Qt::Key_Space);
  int checkedChanges = 0;
  for (const Told& event : told())
    if (event.checkedChanged && event.checked) ++checkedChanges;
  EXPECT_EQ(checkedChanges, 4) << "Monitor and its three tests";
}

// What the batch holds is in the tree's description and in the window's, kept as the ticks and the
// file change: when the window opens, after the user's ticks and after Load.
TEST_F(BatchReader, TheBatchIsSummedUpForTheReader) {
  auto first = open();
  const int tests = testsOffered(*first);
  ASSERT_GT(tests, 40);
  const std::string all = " of " + std::to_string(tests) + " tests ticked";
  EXPECT_EQ(description(first->tvTests()), "0" + all);
  EXPECT_EQ(description(first.get()), "New batch, 0" + all + ".");
  for (const char* key : {"T1_1", "T2_2", "T9_1"}) userTicks(*first, key, true);
  EXPECT_EQ(description(first->tvTests()), "3" + all);
  chosen_ = (folder_ / "three.bt").string();
  first->imgSaveAs_Click();
  EXPECT_EQ(description(first.get()), "Batch file three.bt, 3" + all + ".");

  auto opened = open(chosen_);
  EXPECT_EQ(description(opened->tvTests()), "3" + all);
  EXPECT_EQ(description(opened.get()), "Batch file three.bt, 3" + all + ".");

  userTicks(*first, "T10", true);   // Mouse: three tests more
  chosen_ = (folder_ / "six.bt").string();
  first->imgSaveAs_Click();
  chosen_ = (folder_ / "six.bt").string();
  opened->imgLoad_Click();
  EXPECT_EQ(description(opened->tvTests()), "6" + all);
  EXPECT_EQ(description(opened.get()), "Batch file six.bt, 6" + all + ".");
}

// A new description is told to the reader's bridge as it is set.
TEST_F(BatchReader, TheNewSummaryIsToldAfterLoad) {
  auto first = open();
  userTicks(*first, "T7", true);
  chosen_ = (folder_ / "sound.bt").string();
  first->imgSaveAs_Click();
  hvx::testing::ListeningBridge bridge(&hear);
  auto window = shown(open());
  told().clear();
  window->imgLoad_Click();
  bool windowTold = false;
  for (const Told& event : told())
    windowTold = windowTold || (event.type == QAccessible::DescriptionChanged && event.name == "Batch testing");
  EXPECT_TRUE(windowTold);
  EXPECT_EQ(description(window.get()).rfind("Batch file sound.bt, 7 of ", 0), 0u) << description(window.get());
}

// Space on a group tells how many of its tests are ticked now; Left and Right tell a group closing
// and opening; each once, in the order the keys came.
TEST_F(BatchReader, AGroupsNewCountAndItsOpeningAndClosingAreTold) {
  hvx::testing::ListeningBridge bridge(&hear);
  auto window = shown(open());
  QTreeWidget* tree = window->tvTests();
  userTicks(*window, "T2_4", true);
  struct Step {
    const char* key;   // the line the keys are on
    Qt::Key press;
    const char* told;
  };
  const Step steps[] = {
      {"T8", Qt::Key_Space, "Monitor checked, 3 of 3 tests ticked."},
      {"T8", Qt::Key_Space, "Monitor not checked, 0 of 3 tests ticked."},
      {"T2", Qt::Key_Space, "Memory checked, 8 of 8 tests ticked."},
      {"T2", Qt::Key_Left, "Memory collapsed."},
      {"T2", Qt::Key_Right, "Memory expanded, 8 tests."},
  };
  for (const Step& step : steps) {
    tree->setCurrentItem(window->node(step.key));
    told().clear();
    QTest::keyClick(tree, step.press);
    EXPECT_TRUE(QTest::qWaitFor([] { return !notices().empty(); }, 5000)) << step.key << " " << step.press;
    EXPECT_EQ(notices(), std::vector<std::string>{step.told}) << step.key << " " << step.press;
    if (step.press != Qt::Key_Space) continue;
    // The count comes after the box's own change, which a reader speaks at once, cutting short
    // what it was saying.
    const auto box = std::find_if(told().begin(), told().end(), [](const Told& e) { return e.checkedChanged; });
    const auto notice = std::find_if(told().begin(), told().end(), [](const Told& e) {
      return e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification;
    });
    EXPECT_LT(box - told().begin(), notice - told().begin()) << step.key;
  }
  EXPECT_TRUE(window->node("T2")->isExpanded());
  // Space on a test says its tick as its box does, with no notice beside it.
  tree->setCurrentItem(window->node("T1_1"));
  told().clear();
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_TRUE(notices().empty());
}

// Opening the window (its lines made and the batch file loaded before it shows) tells a reader
// nothing of its lines: a reader is given what the window holds as it shows, and each event told
// before costs the program a round of a reader's questions before it speaks.
TEST_F(BatchReader, OpeningTellsNothingOfTheLinesBeforeTheWindowShows) {
  auto first = open();
  userTicks(*first, "T1", true);
  chosen_ = (folder_ / "processor.bt").string();
  first->imgSaveAs_Click();
  hvx::testing::ListeningBridge bridge(&hear);
  QCoreApplication::processEvents();   // what the first window still had to tell
  told().clear();
  auto window = open(chosen_);
  int aboutALine = 0;
  for (const Told& event : told())
    if (event.ofALine) ++aboutALine;
  EXPECT_EQ(aboutALine, 0) << "of " << told().size() << " events told";
}

// Tab into the log options (from View) and Shift+Tab into them (from the tests tree, round the
// window's end) land on the choice that is made, whichever it is.
TEST_F(BatchReader, TabIntoTheLogOptionsLandsOnTheChosenOne) {
  static const bool installed = (platform::qt::makeRadioGroupsOneTabStop(*qApp), true);
  (void)installed;
  for (int chosen : {0, 1}) {
    auto window = shown(open());
    window->rbLogRewrite(chosen)->setChecked(true);
    auto* view = window->findChild<QWidget*>(QStringLiteral("imgViewLog"));
    ASSERT_NE(view, nullptr);
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->rbLogRewrite(chosen)) << "Tab; chosen: " << chosen;
    window->tvTests()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->tvTests(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->rbLogRewrite(chosen)) << "Shift+Tab; chosen: " << chosen;
  }
}

}  // namespace
}  // namespace hvx::desk::testing
