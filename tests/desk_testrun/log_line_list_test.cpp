// The test window's line list as its user meets it: a list box to the keyboard, the mouse and
// assistive technology, on a list as long as a night's batch leaves it. How a line is wrapped to
// the list's width is tested in line_wrap_test.cpp.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QListView>
#include <QListWidget>
#include <QMetaEnum>
#include <QScrollBar>
#include <QTest>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/testrun/log_line_accessible.h"
#include "desk/testrun/log_line_list.h"
#include "desk/testrun/log_line_model.h"
#include "tests/support/listening_bridge.h"

using namespace hvx::desk;

namespace {

QString lineText(int row) { return QStringLiteral("Line %1").arg(row + 1); }

class LongLogList : public ::testing::Test {
 protected:
  void fill(int lines) {
    list_.resize(360, 240);
    list_.show();
    for (int row = 0; row < lines; ++row) list_.addLine(lineText(row));
    QCoreApplication::processEvents();
  }
  // The list shown in an active window, with the keyboard focus, as it is from a run's start.
  ::testing::AssertionResult showFocused() {
    list_.resize(360, 240);
    list_.show();
    list_.activateWindow();
    list_.setFocus();
    if (QTest::qWaitForWindowActive(&list_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the list's window did not become active";
  }
  // "selected <row>, current <row>, in view <yes/no>": what a user sees of the list's one line.
  std::string state() const {
    const int selected = list_.selectedRow();
    const bool inView = selected >= 0 && list_.viewport()->rect().contains(list_.visualRect(selected));
    return "selected " + std::to_string(selected) + ", current " + std::to_string(list_.currentRow()) +
           ", in view " + (inView ? "yes" : "no");
  }
  static std::string stateOf(int row) {
    return "selected " + std::to_string(row) + ", current " + std::to_string(row) + ", in view yes";
  }
  int lineHeight() const { return list_.visualRect(0).height(); }

  LogLineList list_;
};

// Each key, pressed in turn on a 20,000-line list, leaves the line it leads to current, selected
// and whole in view, and lays out no more lines than the list shows. A page moves by the lines a
// page holds less one, so the line left stays in view with the line reached.
TEST_F(LongLogList, EachKeyLeavesItsLineSelectedAndInViewLayingOutOnlyTheLinesInView) {
  constexpr int kLines = 20000;
  fill(kLines);
  const int last = kLines - 1;
  const int page = list_.viewport()->height() / lineHeight();   // whole lines in view
  ASSERT_GE(page, 3);
  const int64_t inView = page + 2;                                 // with the partly shown ones
  struct Press {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;
  };
  const std::vector<Press> presses = {
      {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
      {"Down", Qt::Key_Down, Qt::NoModifier, 1},
      {"Down", Qt::Key_Down, Qt::NoModifier, 2},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 2 + page - 1},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 2},
      {"Up", Qt::Key_Up, Qt::NoModifier, 1},
      {"End", Qt::Key_End, Qt::NoModifier, last},
      {"Down", Qt::Key_Down, Qt::NoModifier, last},
      {"Up", Qt::Key_Up, Qt::NoModifier, last - 1},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier, last - 1 - (page - 1)},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, last - 1},
      {"Home", Qt::Key_Home, Qt::NoModifier, 0},
      {"Up", Qt::Key_Up, Qt::NoModifier, 0},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 0},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, last},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, last},
  };
  std::vector<std::string> seen, expected;
  for (const Press& press : presses) {
    const int64_t before = list_.linesLaidOut();
    QTest::keyClick(&list_, press.key, press.modifiers);
    QCoreApplication::processEvents();   // the paint that follows
    const int64_t laidOut = list_.linesLaidOut() - before;
    seen.push_back(std::string(press.name) + ": " + state() + (laidOut <= inView ? "" : ", laid out " + std::to_string(laidOut)));
    expected.push_back(std::string(press.name) + ": " + stateOf(press.row));
  }
  EXPECT_EQ(seen, expected);

  // Ctrl+C copies the line chosen from the keyboard.
  QTest::keyClick(&list_, Qt::Key_Home);
  for (int k = 0; k < 3; ++k) QTest::keyClick(&list_, Qt::Key_Down);
  QApplication::clipboard()->clear();
  QTest::keyClick(&list_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), lineText(3).toStdString());
}

// A press selects the line under the pointer and a drag takes the selection along to the line
// the pointer is on; the wheel scrolls without changing it.
TEST_F(LongLogList, APressAndDragSelectsTheLineUnderThePointerAndTheWheelLeavesIt) {
  fill(500);
  list_.scrollToTop(100);
  QCoreApplication::processEvents();
  QWidget* viewport = list_.viewport();
  const auto pointOn = [&](int row) { return list_.visualRect(row).center(); };
  const auto drag = [&](int row) {
    const QPoint at = pointOn(row);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  };
  std::vector<std::string> seen;
  QTest::mousePress(viewport, Qt::LeftButton, {}, pointOn(103));
  seen.push_back("press on 103: " + state());
  drag(105);
  seen.push_back("drag to 105: " + state());
  drag(108);
  seen.push_back("drag to 108: " + state());
  drag(104);
  seen.push_back("drag back to 104: " + state());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOn(104));
  seen.push_back("release on 104: " + state());
  const int top = list_.verticalScrollBar()->value();
  QWheelEvent wheel(QPointF(pointOn(104)), QPointF(viewport->mapToGlobal(pointOn(104))), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  seen.push_back(std::string("wheel: ") + (list_.verticalScrollBar()->value() > top ? "scrolled" : "not scrolled") +
                 ", selected " + std::to_string(list_.selectedRow()));
  const std::vector<std::string> expected = {
      "press on 103: " + stateOf(103),
      "drag to 105: " + stateOf(105),
      "drag to 108: " + stateOf(108),
      "drag back to 104: " + stateOf(104),
      "release on 104: " + stateOf(104),
      "wheel: scrolled, selected 104",
  };
  EXPECT_EQ(seen, expected);
}

// A screen reader finds a list whose items are the lines: as many as there are, each named by its
// text however far down, the one chosen from the keyboard selected and current; a line that
// comes becomes the current item, unselected.
TEST_F(LongLogList, AssistiveTechnologySeesTheLinesAsTheItemsOfAList) {
  constexpr int kLines = 20000;
  fill(kLines);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), kLines);
  ASSERT_NE(list->child(19998), nullptr);
  EXPECT_EQ(list->child(19998)->text(QAccessible::Name).toStdString(), lineText(19998).toStdString());
  EXPECT_EQ(list->child(4)->text(QAccessible::Name).toStdString(), lineText(4).toStdString());
  EXPECT_EQ(list->child(19998)->role(), QAccessible::ListItem);

  QTest::keyClick(&list_, Qt::Key_Home);
  QTest::keyClick(&list_, Qt::Key_End);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  const QList<QAccessibleInterface*> selected = table->selectedCells();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front()->text(QAccessible::Name).toStdString(), lineText(kLines - 1).toStdString());
  EXPECT_TRUE(list->child(kLines - 1)->state().selected);
  EXPECT_TRUE(list->child(kLines - 1)->state().focused) << "the current line";
  EXPECT_FALSE(list->child(0)->state().selected);

  list_.addLine(lineText(kLines));
  EXPECT_EQ(list->childCount(), kLines + 1);
  QAccessibleInterface* newest = list->child(kLines);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->text(QAccessible::Name).toStdString(), lineText(kLines).toStdString());
  EXPECT_TRUE(newest->state().focused);
  EXPECT_FALSE(newest->state().selected);
  EXPECT_TRUE(table->selectedCells().isEmpty());
}

// What a view tells assistive technology of its items while this lives, each event as
// "<event> <item> "<item's text>"", taken as a desktop's bridge takes it; with `whereFocused`, a
// Focus event also says whether its item answered, as it was told, that it is shown whole in the
// view (" in view") or not (" out of view").
class Announcements {
 public:
  explicit Announcements(const QAbstractItemView* view, bool whereFocused = false) {
    view_ = view;
    whereFocused_ = whereFocused;
    heard_.clear();
    focusHeld_ = 0;
  }
  ~Announcements() { view_ = nullptr; }
  // What was told since the last call, in order.
  std::string take() {
    std::string told;
    for (const std::string& event : std::exchange(heard_, {})) told += (told.empty() ? "" : ", ") + event;
    return told;
  }
  // The item the last Focus event named, as a reader holds it: by its id.
  static QAccessible::Id focusHeld() { return focusHeld_; }

 private:
  static void hear(QAccessibleEvent* event, QAccessibleInterface* item) {
    if (event->object() != view_) return;   // the scroll bars tell of their own values
    if (event->type() == QAccessible::Focus && item) focusHeld_ = QAccessible::uniqueId(item);
    std::string where;
    if (whereFocused_ && event->type() == QAccessible::Focus && item) {
      QRect shown = view_->viewport()->rect();
      shown.translate(view_->viewport()->mapToGlobal(QPoint(0, 0)));
      where = !item->state().invisible && shown.contains(item->rect()) ? " in view" : " out of view";
    }
    heard_.push_back(std::string(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())) + " " +
                     std::to_string(event->child()) + " \"" + (item ? item->text(QAccessible::Name).toStdString() : "") + "\"" + where);
  }
  static inline const QAbstractItemView* view_ = nullptr;
  static inline bool whereFocused_ = false;
  static inline std::vector<std::string> heard_;
  static inline QAccessible::Id focusHeld_ = 0;
  hvx::testing::ListeningBridge bridge_{&hear};
};

// Moving with the keys is announced as a list box announces it: each key tells of the line it
// leads to by its number in the list and its text, with the same events for the same items as
// the toolkit's own list widget holding the same lines, its newest line current as after a run.
TEST_F(LongLogList, MovingWithTheKeysIsAnnouncedAsAStandardListBoxAnnouncesIt) {
  constexpr int kLines = 20000;
  fill(kLines);
  QListWidget standard;
  standard.setUniformItemSizes(true);
  standard.resize(list_.size());
  for (int row = 0; row < kLines; ++row) standard.addItem(lineText(row));
  standard.setCurrentRow(kLines - 1, QItemSelectionModel::NoUpdate);
  const std::vector<std::pair<std::string, Qt::Key>> keys = {
      {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"Up", Qt::Key_Up}, {"Home", Qt::Key_Home}};
  const auto announced = [&](QAbstractItemView& view) {
    view.show();
    view.activateWindow();
    view.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    Announcements told(&view);
    std::vector<std::string> seen;
    for (const auto& [name, key] : keys) {
      QTest::keyClick(&view, key);
      seen.push_back(name + ": " + told.take());
    }
    return seen;
  };
  const std::vector<std::string> ours = announced(list_);
  EXPECT_EQ(ours, announced(standard));
  const std::vector<std::string> expected = {
      R"(Home: SelectionAdd 0 "Line 1", Focus 0 "Line 1")",
      R"(End: SelectionAdd 19999 "Line 20000", SelectionRemove 0 "Line 1", Focus 19999 "Line 20000")",
      R"(Up: SelectionAdd 19998 "Line 19999", SelectionRemove 19999 "Line 20000", Focus 19998 "Line 19999")",
      R"(Home: SelectionAdd 0 "Line 1", SelectionRemove 19998 "Line 19999", Focus 0 "Line 1")",
  };
  EXPECT_EQ(ours, expected);
}

// Every line added passes over all the lasting indexes of lines that others hold: lines that come
// while a reader listens and the list has the focus are told of no more than a selection they
// clear, and hold nothing of their own, so a line costs the same at line 2,000 as at line 200. The
// newest line is still the list's focused item for a reader to find.
TEST_F(LongLogList, LinesThatComeWhileAReaderListensKeepNothingOfTheirOwn) {
  ASSERT_TRUE(showFocused());
  Announcements told(&list_);
  const auto* lines = dynamic_cast<const LogLineModel*>(list_.model());
  ASSERT_NE(lines, nullptr);
  const auto add = [&](int upTo) {
    for (int row = list_.count(); row < upTo; ++row) list_.addLine(lineText(row));
    QCoreApplication::processEvents();
  };
  add(200);
  const int heldAt200 = lines->heldIndexes();
  add(2000);
  EXPECT_EQ(lines->heldIndexes(), heldAt200) << "indexes held after 2,000 lines, against 200";

  // The user visits two lines, each told as a list box tells it, and the run goes on: what is
  // kept then stays the same however many lines come, and no line that comes is told of.
  told.take();
  QTest::keyClick(&list_, Qt::Key_Home);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(told.take(), R"(SelectionAdd 0 "Line 1", Focus 0 "Line 1", SelectionAdd 1 "Line 2", SelectionRemove 0 "Line 1", Focus 1 "Line 2")");
  add(2100);
  const int heldAfterVisit = lines->heldIndexes();
  add(2500);
  EXPECT_EQ(lines->heldIndexes(), heldAfterVisit) << "indexes held after 400 more lines";
  const std::string toldOfLines = told.take();
  EXPECT_NE(toldOfLines.find(R"(SelectionRemove 1 "Line 2")"), std::string::npos) << toldOfLines.substr(0, 200);
  EXPECT_EQ(toldOfLines.find("Focus"), std::string::npos) << "a line that comes names no line of its own";

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->childCount(), 2500);
  QAccessibleInterface* focused = list->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(QAccessible::Name).toStdString(), lineText(2499).toStdString());
  EXPECT_TRUE(focused->state().focused);
  EXPECT_EQ(list->indexOfChild(focused), 2499);
}

// End, or Ctrl+End, during a run takes a reader's user to the newest line, selected and told as a
// move there, also when that line had become current by coming, before or after the user moved in
// the list, and again each time more lines came; with nothing new, End does nothing, as in a list
// box.
TEST_F(LongLogList, EndDuringARunSelectsAndTellsTheNewestLine) {
  ASSERT_TRUE(showFocused());
  Announcements told(&list_);
  const auto add = [&](int upTo) {
    for (int row = list_.count(); row < upTo; ++row) list_.addLine(lineText(row));
    QCoreApplication::processEvents();
    told.take();   // a line that comes may tell of a selection it clears, nothing more
  };
  struct Step {
    int linesBefore;   // the lines the list holds when the key is pressed
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;           // where the user then is
    std::string heard;
  };
  const std::vector<Step> steps = {
      {300, "End", Qt::Key_End, Qt::NoModifier, 299, R"(SelectionAdd 299 "Line 300", Focus 299 "Line 300")"},
      {400, "End", Qt::Key_End, Qt::NoModifier, 399, R"(SelectionAdd 399 "Line 400", Focus 399 "Line 400")"},
      {400, "End", Qt::Key_End, Qt::NoModifier, 399, ""},
      {400, "Up", Qt::Key_Up, Qt::NoModifier, 398,
       R"(SelectionAdd 398 "Line 399", SelectionRemove 399 "Line 400", Focus 398 "Line 399")"},
      {500, "Ctrl+End", Qt::Key_End, Qt::ControlModifier, 499, R"(SelectionAdd 499 "Line 500", Focus 499 "Line 500")"},
      {500, "Ctrl+End", Qt::Key_End, Qt::ControlModifier, 499, ""},
      {501, "Ctrl+End", Qt::Key_End, Qt::ControlModifier, 500, R"(SelectionAdd 500 "Line 501", Focus 500 "Line 501")"},
  };
  std::vector<std::string> seen, expected;
  for (const Step& step : steps) {
    add(step.linesBefore);
    QTest::keyClick(&list_, step.key, step.modifiers);
    seen.push_back(std::string(step.name) + " at " + std::to_string(step.linesBefore) + " lines: " + told.take() + "; " + state());
    expected.push_back(std::string(step.name) + " at " + std::to_string(step.linesBefore) + " lines: " + step.heard + "; " +
                       stateOf(step.row));
  }
  EXPECT_EQ(seen, expected);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->focusChild(), nullptr);
  EXPECT_EQ(list->indexOfChild(list->focusChild()), 500);
}

// A reader's user who reads just above the newest line during a run (a line up after every line
// that comes) names a new line with each move, and a reader may be given every line: each item
// given is kept, but none holds an index of the lines, so the indexes a line that comes passes over
// stay as they were and so does what a line costs. The item a reader holds as its focus answers
// with its line's name whenever it is asked; the list still gives its focused line, and the next
// move is told as before.
TEST_F(LongLogList, WhatAReaderWasGivenIsKeptAndALineCostsTheSameWhateverTheUsersMoves) {
  ASSERT_TRUE(showFocused());
  Announcements told(&list_);
  const auto* lines = dynamic_cast<const LogLineModel*>(list_.model());
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(list, nullptr);
  // What the line list keeps of its lines for assistive technology.
  const auto kept = [&] {
    const auto* ours = dynamic_cast<const LogLineAccessible*>(list);
    return ours ? ours->keptItems() : -1;
  };
  for (int row = 0; row < 2000; ++row) list_.addLine(lineText(row));
  QCoreApplication::processEvents();
  const int heldBefore = lines->heldIndexes();

  // The item a reader holds as its focus, asked for its name as a reader asks: by its id.
  const auto focusAnswers = [&](int row) {
    QAccessibleInterface* held = QAccessible::accessibleInterface(Announcements::focusHeld());
    return held && held->isValid() && held->text(QAccessible::Name) == lineText(row) ? std::string()
                                                                                    : "the focus held on line " + std::to_string(row) + " no longer answers";
  };
  std::string fault;
  for (int move = 0; move < 1000 && fault.empty(); ++move) {
    list_.addLine(lineText(list_.count()));
    QTest::keyClick(&list_, Qt::Key_Up);
    fault = focusAnswers(list_.count() - 2);
  }
  EXPECT_EQ(fault, "");
  EXPECT_LE(lines->heldIndexes(), heldBefore + 2) << "indexes held after 1,000 moves, against " << heldBefore << " before";

  // A reader walks every line: every line's item is kept, the indexes held stay as they were, and
  // lines that come after keep nothing more.
  const int focusedRow = list_.currentRow();
  for (int row = 0; row < list->childCount(); ++row) ASSERT_EQ(list->child(row)->text(QAccessible::Name), lineText(row));
  EXPECT_EQ(kept(), list->childCount()) << "items kept after a walk of every line";
  EXPECT_EQ(focusAnswers(focusedRow), "");
  EXPECT_LE(lines->heldIndexes(), heldBefore + 2) << "indexes held after a walk of every line";
  const int keptAfterWalk = kept();
  for (int row = list_.count(), end = row + 50; row < end; ++row) list_.addLine(lineText(row));
  EXPECT_EQ(kept(), keptAfterWalk) << "items kept after 50 more lines";
  EXPECT_LE(lines->heldIndexes(), heldBefore + 2) << "indexes held after 50 more lines";
  QAccessibleInterface* focused = list->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(QAccessible::Name).toStdString(), lineText(list_.count() - 1).toStdString());
  told.take();
  QTest::keyClick(&list_, Qt::Key_Up);
  const int up = list_.count() - 2;
  EXPECT_EQ(told.take(), "SelectionAdd " + std::to_string(up) + " \"" + lineText(up).toStdString() + "\", Focus " +
                             std::to_string(up) + " \"" + lineText(up).toStdString() + "\"");
  EXPECT_EQ(focusAnswers(up), "");
}

// A screen reader that moves with the user in a list with no selection of its own searches it for
// the focused line, asking every line for its state from the first, and then asks the line the
// user left (to speak the move): that line's item still answers with its own line, and so does
// every item the search was given, the same item each time it is asked.
TEST_F(LongLogList, TheLineAReaderLeftStillAnswersAfterItSearchedEveryLine) {
  constexpr int kLines = 21004;
  ASSERT_TRUE(showFocused());
  for (int row = 0; row < kLines; ++row) list_.addLine(lineText(row));
  QCoreApplication::processEvents();
  Announcements told(&list_);
  QTest::keyClick(&list_, Qt::Key_Up);
  const QAccessible::Id left = Announcements::focusHeld();
  QTest::keyClick(&list_, Qt::Key_Up);
  ASSERT_EQ(list_.currentRow(), kLines - 3);

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(list, nullptr);
  std::vector<QAccessible::Id> given;
  int focusedFound = -1;
  for (int row = 0; row < list->childCount(); ++row) {
    QAccessibleInterface* item = list->child(row);
    given.push_back(QAccessible::uniqueId(item));
    if (item->state().focused) focusedFound = row;
  }
  EXPECT_EQ(focusedFound, kLines - 3);

  const auto answers = [&](QAccessible::Id id) -> std::string {
    QAccessibleInterface* item = QAccessible::accessibleInterface(id);
    if (!item || !item->isValid()) return "gone";
    const QAccessible::State state = item->state();
    QAccessibleActionInterface* actions = item->actionInterface();
    return item->text(QAccessible::Name).toStdString() + ", role " + std::to_string(item->role()) + ", index " +
           std::to_string(list->indexOfChild(item)) + (state.selected ? ", selected" : "") +
           (state.focused ? ", focused" : "") + (state.selectable ? ", selectable" : "") + ", actions " +
           (actions ? actions->actionNames().join(QLatin1Char(',')).toStdString() : "none");
  };
  EXPECT_EQ(answers(left), lineText(kLines - 2).toStdString() + ", role " + std::to_string(QAccessible::ListItem) + ", index " +
                               std::to_string(kLines - 2) + ", selectable, actions " +
                               QAccessibleActionInterface::toggleAction().toStdString());
  std::string fault;
  for (int row = 0; row < kLines && fault.empty(); ++row) {
    QAccessibleInterface* item = QAccessible::accessibleInterface(given[static_cast<size_t>(row)]);
    if (!item || item->text(QAccessible::Name) != lineText(row) || list->child(row) != item) {
      fault = "the item given for line " + std::to_string(row) + " answers " + answers(given[static_cast<size_t>(row)]);
    }
  }
  EXPECT_EQ(fault, "");
}

// Focus is told once the list has scrolled to the line, as a list view tells it: the item a reader
// is told of answers that it is shown, with where it is shown, for every key and a press on a line,
// as the toolkit's list widget with the same lines answers.
TEST_F(LongLogList, FocusIsToldWithItsLineInView) {
  constexpr int kLines = 2000;
  fill(kLines);
  QListWidget standard;
  for (int row = 0; row < kLines; ++row) standard.addItem(lineText(row));
  standard.resize(list_.size());
  standard.setCurrentRow(kLines - 1);
  standard.scrollToBottom();
  struct Move {
    const char* name;
    Qt::Key key;   // Qt::Key_unknown: a press on the line at the middle of the list
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Move> moves = {
      {"Home", Qt::Key_Home, Qt::NoModifier},         {"press", Qt::Key_unknown, Qt::NoModifier},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier}, {"Down", Qt::Key_Down, Qt::NoModifier},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier}, {"End", Qt::Key_End, Qt::NoModifier},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier},    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
  };
  const auto toldOf = [&](QAbstractItemView& view, std::vector<std::string>& expected) {
    view.show();
    view.activateWindow();
    view.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    Announcements told(&view, true);
    std::vector<std::string> seen;
    for (const Move& move : moves) {
      if (move.key == Qt::Key_unknown) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.viewport()->rect().center());
      } else {
        QTest::keyClick(&view, move.key, move.modifiers);
      }
      const std::string heard = told.take();
      const size_t focus = heard.find("Focus ");
      seen.push_back(std::string(move.name) + ": " + (focus == std::string::npos ? heard : heard.substr(focus, heard.find(", ", focus) - focus)));
      const int row = view.currentIndex().row();
      expected.push_back(std::string(move.name) + ": Focus " + std::to_string(row) + " \"" + lineText(row).toStdString() + "\" in view");
    }
    return seen;
  };
  std::vector<std::string> expected, expectedOfStandard;
  EXPECT_EQ(toldOf(standard, expectedOfStandard), expectedOfStandard) << "the toolkit's list widget";
  EXPECT_EQ(toldOf(list_, expected), expected);
}

// Only a point on a line gives a line: not one over the scroll bar, on the frame, beside the list,
// below it, or below the last line.
TEST_F(LongLogList, OnlyAPointOnALineGivesALine) {
  fill(2000);
  list_.scrollToTop(0);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(list, nullptr);
  const auto lineAt = [&](const QWidget* widget, QPoint point) {
    const QPoint global = widget->mapToGlobal(point);
    QAccessibleInterface* line = list->childAt(global.x(), global.y());
    return line ? line->text(QAccessible::Name).toStdString() : std::string("none");
  };
  const QScrollBar* bar = list_.verticalScrollBar();
  const QWidget* lines = list_.viewport();
  const int line2 = lines->mapTo(&list_, list_.visualRect(1).center()).y();
  const std::vector<std::string> seen = {
      "on line 2: " + lineAt(lines, list_.visualRect(1).center()),
      "over the scroll bar at line 2: " + lineAt(bar, QPoint(bar->width() / 2, bar->mapFrom(&list_, QPoint(0, line2)).y())),
      "on the frame at line 2: " + lineAt(&list_, QPoint(0, line2)),
      "left of the list at line 2: " + lineAt(&list_, QPoint(-5, line2)),
      "right of the list at line 2: " + lineAt(&list_, QPoint(list_.width() + 5, line2)),
      "below the list: " + lineAt(&list_, QPoint(list_.width() / 2, list_.height() + 5)),
  };
  const std::vector<std::string> expected = {
      "on line 2: Line 2",
      "over the scroll bar at line 2: none",
      "on the frame at line 2: none",
      "left of the list at line 2: none",
      "right of the list at line 2: none",
      "below the list: none",
  };
  EXPECT_EQ(seen, expected);
  list_.clear();
  for (int row = 0; row < 3; ++row) list_.addLine(lineText(row));
  EXPECT_EQ(lineAt(lines, QPoint(lines->width() / 2, list_.visualRect(2).bottom() + 5)), "none") << "below the last line";
  EXPECT_EQ(lineAt(lines, list_.visualRect(2).center()), "Line 3");
}

// The lines cleared for a new run, while a reader listens or while none does (then the list's
// interface hears nothing of it): an item a reader held from before answers as gone, never with
// the new run's line at its row, which is given as an item of its own.
TEST_F(LongLogList, AnItemHeldFromBeforeTheLinesWereClearedNeverNamesANewLine) {
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "a reader listening" : "no reader listening");
    LogLineList lines;
    lines.resize(360, 240);
    lines.show();
    std::optional<hvx::testing::ListeningBridge> bridge;
    if (listening) bridge.emplace();
    ASSERT_EQ(QAccessible::isActive(), listening);
    for (int row = 0; row < 10; ++row) lines.addLine(lineText(row));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&lines);
    ASSERT_NE(list, nullptr);
    const QAccessible::Id held = QAccessible::uniqueId(list->child(3));
    lines.clear();
    for (int row = 0; row < 10; ++row) lines.addLine(QStringLiteral("Next run, line %1").arg(row + 1));
    const auto answers = [](QAccessible::Id id) -> std::string {
      QAccessibleInterface* item = QAccessible::accessibleInterface(id);
      const std::string name = item ? item->text(QAccessible::Name).toStdString() : "";
      return (!item || !item->isValid()) && name.empty() ? "gone" : "names \"" + name + "\"";
    };
    EXPECT_EQ(answers(held), "gone");
    QAccessibleInterface* now = list->child(3);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(QAccessible::Name).toStdString(), "Next run, line 4");
    EXPECT_EQ(answers(held), "gone") << "once the new line's item was given";
  }
}

// The line list is given to assistive technology as the toolkit gives a list view over the same
// lines: the same answers of the list, of its table, and of its lines and their actions.
TEST_F(LongLogList, AReaderIsGivenWhatAStockListViewGives) {
  constexpr int kLines = 1000;
  fill(kLines);
  LogLineModel stockLines;
  for (int row = 0; row < kLines; ++row) stockLines.append(lineText(row));
  QListView stock;
  stock.setModel(&stockLines);
  stock.setSelectionMode(QAbstractItemView::SingleSelection);
  stock.setEditTriggers(QAbstractItemView::NoEditTriggers);
  stock.resize(list_.size());
  stock.show();
  list_.setAccessibleName(QStringLiteral("Test log"));
  stock.setAccessibleName(QStringLiteral("Test log"));
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&list_), static_cast<QAbstractItemView*>(&stock)}) {
    view->selectionModel()->setCurrentIndex(view->model()->index(5, 0), QItemSelectionModel::ClearAndSelect);
    view->scrollToTop();
  }
  QCoreApplication::processEvents();

  const auto stateText = [](QAccessible::State state) {
    std::string bits;
    for (size_t k = 0; k < sizeof state; ++k) bits += std::to_string(reinterpret_cast<const unsigned char*>(&state)[k]) + ".";
    return bits;
  };
  const auto itemText = [&](QAccessibleInterface* item) -> std::string {
    if (!item) return "none";
    QAccessibleTableCellInterface* cell = item->tableCellInterface();
    QAccessibleActionInterface* actions = item->actionInterface();
    return "role " + std::to_string(item->role()) + ", state " + stateText(item->state()) + ", name " +
           item->text(QAccessible::Name).toStdString() + ", description " + item->text(QAccessible::Description).toStdString() +
           ", children " + std::to_string(item->childCount()) + ", index " + std::to_string(item->parent()->indexOfChild(item)) +
           ", cell " + (cell ? std::to_string(cell->rowIndex()) + "/" + std::to_string(cell->columnIndex()) + " " +
                                   std::to_string(cell->rowExtent()) + "x" + std::to_string(cell->columnExtent()) +
                                   (cell->isSelected() ? " selected" : "") + (cell->table() == item->parent() ? " in its table" : "")
                             : "none") +
           ", actions " + (actions ? actions->actionNames().join(QLatin1Char(',')).toStdString() : "none") +
           ", text " + (item->textInterface() ? "yes" : "no") + ", value " + (item->valueInterface() ? "yes" : "no");
  };
  const auto given = [&](QAbstractItemView& view) {
    view.activateWindow();
    view.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_TRUE(view.hasFocus());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface* table = list->tableInterface();
    std::vector<std::string> answers = {
        "list: role " + std::to_string(list->role()) + ", state " + stateText(list->state()) + ", name " +
            list->text(QAccessible::Name).toStdString() + ", children " + std::to_string(list->childCount()) + ", parent " +
            (list->parent() ? std::to_string(list->parent()->role()) : "none") + ", text " + (list->textInterface() ? "yes" : "no") +
            ", actions " + (list->actionInterface() ? "yes" : "no"),
        "table: " + std::to_string(table->rowCount()) + "x" + std::to_string(table->columnCount()) + ", selected cells " +
            std::to_string(table->selectedCellCount()) + ", rows " + std::to_string(table->selectedRowCount()) + ", columns " +
            std::to_string(table->selectedColumnCount()) + ", row 5 selected " + (table->isRowSelected(5) ? "yes" : "no") +
            ", first selected " + itemText(table->selectedCells().value(0)),
        "focused: " + itemText(list->focusChild()),
        "at row 1's centre: " + itemText(list->childAt(list->child(1)->rect().center().x(), list->child(1)->rect().center().y())),
        "cell 7,0: " + itemText(table->cellAt(7, 0)),
    };
    for (int row : {0, 1, kLines - 1}) answers.push_back("line " + std::to_string(row) + ": " + itemText(list->child(row)));
    // Toggling a line selects it in place of the one selected; toggling it again cannot unselect it.
    list->child(9)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    answers.push_back("toggled 9: " + itemText(list->child(9)) + "; 5 " + itemText(list->child(5)));
    list->child(9)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    answers.push_back("toggled 9 again: selected " + std::to_string(table->selectedRows().value(0, -1)));
    return answers;
  };
  const std::vector<std::string> ours = given(list_);
  EXPECT_EQ(ours, given(stock));
  EXPECT_NE(ours.at(5).find("name Line 1,"), std::string::npos) << ours.at(5);
}

}  // namespace
