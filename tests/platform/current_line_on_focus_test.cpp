// A list that takes the keyboard has its current line told after the list itself, so a reader
// names the line the keys start from, also the only line of a list of one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/current_line_on_focus.h"
#include "tests/support/listening_bridge.h"

namespace {

// The names of the items a bridge is told hold the focus, in order.
std::vector<std::string>& focusTold() {
  static std::vector<std::string> names;
  return names;
}
void heard(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (event->type() == QAccessible::Focus && item != nullptr)
    focusTold().push_back(item->text(QAccessible::Name).toStdString());
}

// Tab from a button into a list: a list box, or a list of lines in two columns.
struct Case {
  const char* what;
  bool columns;
  std::vector<const char*> lines;
  int currentBefore;   // -1: none, the list makes its first line current as the focus comes in
  const char* told;    // the line told last
};

TEST(CurrentLineOnFocus, TheCurrentLineIsToldAfterTheList) {
  static const bool installed = (hvx::platform::qt::tellCurrentLineOnFocus(*qApp), true);
  (void)installed;
  const Case cases[] = {{"one line, none current", false, {"gone"}, -1, "gone"},
                        {"two lines, none current", false, {"gone", "lost"}, -1, "gone"},
                        {"two lines, the second current", false, {"gone", "lost"}, 1, "lost"},
                        {"columns, none current", true, {"SHELL", "HOME"}, -1, "SHELL"},
                        {"columns, the second current", true, {"SHELL", "HOME"}, 1, "HOME"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hvx::testing::ListeningBridge bridge{&heard};
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("List invalid"), &window);
    QAbstractItemView* list = nullptr;
    if (c.columns) {
      auto* tree = new QTreeWidget(&window);
      tree->setRootIsDecorated(false);
      tree->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
      for (const char* line : c.lines) new QTreeWidgetItem(tree, {QString::fromUtf8(line), QStringLiteral("x")});
      list = tree;
    } else {
      auto* box = new QListWidget(&window);
      for (const char* line : c.lines) box->addItem(QString::fromUtf8(line));
      list = box;
    }
    list->setAccessibleName(QStringLiteral("Start Menu"));
    if (c.currentBefore >= 0)
      list->selectionModel()->setCurrentIndex(list->model()->index(c.currentBefore, 0), QItemSelectionModel::NoUpdate);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(list);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    button->setFocus(Qt::OtherFocusReason);
    focusTold().clear();
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focusTold().empty() && focusTold().back() == c.told; }, 10000))
        << "last told: " << (focusTold().empty() ? std::string("nothing") : focusTold().back());
    const auto listTold = std::find(focusTold().begin(), focusTold().end(), "Start Menu");
    ASSERT_NE(listTold, focusTold().end()) << "the list itself is told";
    EXPECT_EQ(focusTold().back(), c.told) << "the line comes after the list";
  }
}

// A list that takes the focus without a line tells nothing more than itself.
TEST(CurrentLineOnFocus, AnEmptyListTellsOnlyItself) {
  static const bool installed = (hvx::platform::qt::tellCurrentLineOnFocus(*qApp), true);
  (void)installed;
  hvx::testing::ListeningBridge bridge{&heard};
  QWidget window;
  auto* button = new QPushButton(QStringLiteral("List invalid"), &window);
  auto* list = new QListWidget(&window);
  list->setAccessibleName(QStringLiteral("Start Menu"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  layout->addWidget(list);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
  button->setFocus(Qt::OtherFocusReason);
  focusTold().clear();
  QTest::keyClick(button, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus());
  // The filter's own turn comes after the queued call it makes; a second empty pass covers it.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(focusTold(), std::vector<std::string>{"Start Menu"});
}

}  // namespace
