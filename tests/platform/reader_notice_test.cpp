#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/reader_notice.h"

namespace {

using hvx::platform::qt::ReaderNotice;
using hvx::platform::qt::ReaderNoticeItem;

// The texts of the window's notices in the order they were made; each is made as it is shown.
std::vector<std::string> shownTexts(const QWidget& window) {
  std::vector<std::string> texts;
  for (const ReaderNoticeItem* item : window.findChildren<ReaderNoticeItem*>(Qt::FindDirectChildrenOnly))
    texts.push_back(item->text().toStdString());
  return texts;
}

bool waitForShown(const QWidget& window, std::size_t count) {
  return QTest::qWaitFor([&] { return shownTexts(window).size() >= count; }, 10000);
}

// A shown window, active, that tells notices.
class ReaderNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QWidget window;
  ReaderNotice notice{&window};
};

// Passing states: only the newest waits; one that says what the last notice said is not told
// again; a turn goes before a waiting one and drops it. Only the last notice stays shown.
TEST_F(ReaderNoticeTest, OnlyTheNewestPassingStateWaitsAndOneThatCameBackIsNotToldAgain) {
  notice.tellPassing("A.");
  ASSERT_TRUE(waitForShown(window, 1));
  notice.tellPassing("B.");   // within the gap: waits
  notice.tellPassing("A.");   // in its place: what is shown already
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice.waitingPassing().isEmpty(); }, 10000));
  notice.tellPassing("C.");   // the gap is over: told at once
  ASSERT_TRUE(waitForShown(window, 2));
  notice.tellPassing("D.");
  notice.tellPassing("E.");   // waits in D's place, and the turn drops it
  notice.tell("Tests ended.");
  ASSERT_TRUE(waitForShown(window, 3));
  notice.tellPassing("A.");
  notice.tellPassing("D.");   // waits out the turn's gap, then told: not the last notice any more
  ASSERT_TRUE(waitForShown(window, 4));
  EXPECT_EQ(shownTexts(window), (std::vector<std::string>{"A.", "C.", "Tests ended.", "D."}));
  EXPECT_EQ(notice.shownText().toStdString(), "D.");
  int visible = 0;
  for (const ReaderNoticeItem* item : window.findChildren<ReaderNoticeItem*>()) visible += item->isVisible();
  EXPECT_EQ(visible, 1);
}

// A turn told a moment after another waits until that one was heard, joined to any other waiting;
// an answer to the user's key is told at once, with whatever turn waits, and the next turn waits
// for it in turn.
TEST_F(ReaderNoticeTest, TurnsAMomentApartWaitAndJoinAnAnswerIsToldAtOnce) {
  notice.tell("Tests started.");
  ASSERT_TRUE(waitForShown(window, 1));
  notice.tell("Tests paused.");
  notice.tell("Tests resumed.");
  EXPECT_EQ(shownTexts(window).size(), 1u) << "waits for the start to be heard";
  ASSERT_TRUE(waitForShown(window, 2));
  notice.tell("Tests ended.");
  notice.answer("Tests aborting.");   // a key: at once, with the end that waited
  EXPECT_EQ(shownTexts(window).size(), 3u);
  notice.tell("Tests started.");
  ASSERT_TRUE(waitForShown(window, 4));
  EXPECT_EQ(shownTexts(window), (std::vector<std::string>{"Tests started.", "Tests paused. Tests resumed.",
                                                          "Tests ended. Tests aborting.", "Tests started."}));
}

// A notice is a notification with nothing around it but the program: a reader that speaks it
// first speaks what around it is new, and looks through all a window holds to do so.
TEST_F(ReaderNoticeTest, ANoticeIsANotificationWithNoWindowAroundIt) {
  notice.tell("Tests started.");
  ASSERT_TRUE(waitForShown(window, 1));
  QAccessibleInterface* item =
      QAccessible::queryAccessibleInterface(window.findChild<ReaderNoticeItem*>(QString(), Qt::FindDirectChildrenOnly));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->role(), QAccessible::Notification);
  EXPECT_EQ(item->text(QAccessible::Name).toStdString(), "Tests started.");
  ASSERT_NE(item->parent(), nullptr);
  EXPECT_EQ(item->parent()->role(), QAccessible::Application);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &window) << "the notice took the keyboard from its window";
}

}  // namespace
