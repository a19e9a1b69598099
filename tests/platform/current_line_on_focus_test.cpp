// A list that takes the keyboard has its current line told after the list itself, so a reader
// names the line the keys start from, also the only line of a list of one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/current_line_on_focus.h"
#include "tests/support/listening_bridge.h"

namespace {

using hvx::testing::focusTold;

// Tab from a button into a list: a list box, or a list of lines in two columns.
struct Case {
  const char* what;
  bool columns;
  std::vector<const char*> lines;
  int currentBefore;   // -1: none, the list makes its first line current as the focus comes in
  const char* told;    // the line told after the list; none for an empty list
};

TEST(CurrentLineOnFocus, TheCurrentLineIsToldAfterTheList) {
  hvx::platform::qt::tellCurrentLineOnFocus(*qApp);
  const Case cases[] = {{"one line, none current", false, {"gone"}, -1, "gone"},
                        {"two lines, none current", false, {"gone", "lost"}, -1, "gone"},
                        {"two lines, the second current", false, {"gone", "lost"}, 1, "lost"},
                        {"columns, none current", true, {"SHELL", "HOME"}, -1, "SHELL"},
                        {"columns, the second current", true, {"SHELL", "HOME"}, 1, "HOME"},
                        {"no line", false, {}, -1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hvx::testing::ListeningBridge bridge{&hvx::testing::hearFocus};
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
    if (c.told == nullptr) {
      // The filter's call is queued behind the focus: once the queue has run, nothing came of it.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_EQ(focusTold(), std::vector<std::string>{"Start Menu"});
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focusTold().empty() && focusTold().back() == c.told; }, 10000))
        << "told: " << ::testing::PrintToString(focusTold());
    EXPECT_NE(std::find(focusTold().begin(), focusTold().end(), "Start Menu"), focusTold().end())
        << "the list itself is told";
  }
}

}  // namespace
