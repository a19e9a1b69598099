// The test window's line list as its user meets it: a list box to the keyboard, the mouse and
// assistive technology, on a list as long as a night's batch leaves it; and how a line is
// wrapped to the list's width.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QListWidget>
#include <QMetaEnum>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <string>
#include <utility>
#include <vector>

#include "desk/testrun/line_wrap.h"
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
// "<event> <item> "<item's text>"", taken as a desktop's bridge takes it.
class Announcements {
 public:
  explicit Announcements(const QObject* view) {
    view_ = view;
    heard_.clear();
  }
  ~Announcements() { view_ = nullptr; }
  // What was told since the last call, in order.
  std::string take() {
    std::string told;
    for (const std::string& event : std::exchange(heard_, {})) told += (told.empty() ? "" : ", ") + event;
    return told;
  }

 private:
  static void hear(QAccessibleEvent* event, QAccessibleInterface* item) {
    if (event->object() != view_) return;   // the scroll bars tell of their own values
    heard_.push_back(std::string(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())) + " " +
                     std::to_string(event->child()) + " \"" + (item ? item->text(QAccessible::Name).toStdString() : "") + "\"");
  }
  static inline const QObject* view_ = nullptr;
  static inline std::vector<std::string> heard_;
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

// Assistive technology keeps an item for each line an event names, and every line added passes
// over all the lines' indexes that are kept: lines that come while a reader listens and the list
// has the focus keep nothing of their own, so a line costs the same at line 2,000 as at line 200,
// and what is kept stays what the user visited. The newest line is still the list's focused item
// for a reader to find.
TEST_F(LongLogList, LinesThatComeWhileAReaderListensKeepNothingOfTheirOwn) {
  list_.resize(360, 240);
  list_.show();
  list_.activateWindow();
  list_.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list_));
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

// The lines a text is wrapped into at a width, each without its trailing blank.
std::vector<std::string> wrapped(const QString& text, qreal width) {
  QTextLayout layout(text, QApplication::font());
  layOutWrapped(layout, width);
  std::vector<std::string> lines;
  for (int k = 0; k < layout.lineCount(); ++k) {
    const QTextLine line = layout.lineAt(k);
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed().toStdString());
  }
  return lines;
}

// A line is broken between words; a path that fits the width stays whole; a word is broken inside
// only where it alone is wider than the width.
TEST(LogLineWrap, APathIsBrokenOnlyWhereItAloneIsWiderThanTheList) {
  const QString device = QStringLiteral("the device /dev/vda of drive C:");
  const QFontMetricsF metrics(QApplication::font());
  const auto widthOf = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)) + 1; };
  struct Case {
    const char* fits;   // the width is this text's
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"the device /dev/vda of drive C:", {"the device /dev/vda of drive C:"}},
      {"the device /dev/vda o", {"the device /dev/vda", "of drive C:"}},
      {"the device /de", {"the device", "/dev/vda of", "drive C:"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped(device, widthOf(c.fits)), c.lines) << "at the width of \"" << c.fits << "\"";

  // A path wider than the width alone is broken inside, each piece as wide as fits.
  const QString path = QStringLiteral("cannot note /home/ana/diagnostics_workbench_2024_spring/RemoteLogs/log.txt now");
  const qreal width = widthOf("cannot note /home/ana/");
  const std::vector<std::string> lines = wrapped(path, width);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "cannot note");
  EXPECT_EQ(lines.back(), "now");
  std::string joined;
  for (size_t k = 1; k + 1 < lines.size(); ++k) {
    const QString piece = QString::fromStdString(lines[k]);
    EXPECT_LE(metrics.horizontalAdvance(piece), width) << lines[k];
    joined += lines[k];
    if (k + 2 < lines.size()) {   // a piece but the path's last is as long as the width allows
      const QChar next = path.at(static_cast<int>(QStringLiteral("cannot note ").size() + joined.size()));
      EXPECT_GT(metrics.horizontalAdvance(piece + next), width) << "\"" << lines[k] << "\" could take one more letter";
    }
  }
  EXPECT_EQ(joined, "/home/ana/diagnostics_workbench_2024_spring/RemoteLogs/log.txt");
}

// A text laid out by layOutWrapped: each row's start and end, and the width its ink takes.
struct WrappedRows {
  struct Row {
    int start;
    int end;
    qreal ink;
  };
  WrappedRows(const QString& text, const QFont& font, qreal width) : layout(text, font) {
    layOutWrapped(layout, width);
    for (int k = 0; k < layout.lineCount(); ++k) {
      const QTextLine line = layout.lineAt(k);
      rows.push_back({line.textStart(), line.textStart() + line.textLength(), line.naturalTextWidth()});
    }
  }
  QTextLayout layout;
  std::vector<Row> rows;
};

// The glyphs the font draws a text with.
int glyphsOf(const QString& text, const QFont& font) {
  WrappedRows laidOut(text, font, 1e6);
  int glyphs = 0;
  for (const QGlyphRun& run : laidOut.layout.glyphRuns()) glyphs += static_cast<int>(run.glyphIndexes().size());
  return glyphs;
}

// The font draws fi, ff and fl as one glyph each (and here ffi, ffl and e with its accent too,
// while q with an accent takes two glyphs); a row that holds such letters, or tabs, still ends
// right after its last blank, at every width from a narrow one to the whole text: a word is broken
// inside only where it alone is wider than the width, every row fits the width, and the rows give
// back the text.
TEST(LogLineWrap, LettersTheFontJoinsDoNotBreakAWordThatFits) {
  const QFont font = QApplication::font();
  // Only a font that joins them can show the fault; another machine's default may join none.
  for (const char* joined : {"fi", "ff", "fl"}) {
    if (glyphsOf(QString::fromUtf8(joined), font) != 1)
      GTEST_SKIP() << QFontInfo(font).family().toStdString() << ", this machine's default font, draws \"" << joined << "\" unjoined";
  }
  const QFontMetricsF metrics(font);
  const std::vector<QString> texts = {
      QStringLiteral("The office staff flagged the configuration for the destination file"),
      QStringLiteral("Select the first path for destination file"),
      QStringLiteral("an official baffled the staff: /srv/offline/fifo_buffer.conf is too long to fit"),
      QStringLiteral("the cafe\u0301 re\u0301sume\u0301 of fi\u0301ve offices in one file"),
      QStringLiteral("the q\u0301uery of x\u0301 and fi\u0301le of the office staff q\u0301 q\u0301 reports"),
      QStringLiteral("sector\t0x1f\tfile\toffice\tstaff\tflagged\tdestination"),
  };
  // A word's width as the layout measures it, alone on a row.
  const auto inkOf = [&](const QString& word) { return WrappedRows(word, font, 1e6).rows.at(0).ink; };
  for (const QString& text : texts) {
    const qreal whole = metrics.horizontalAdvance(text);
    for (int width = int(metrics.horizontalAdvance(QStringLiteral("staff"))) + 1; width <= whole + 3; width += 3) {
      const WrappedRows laidOut(text, font, width);
      const std::string where = "\"" + text.toStdString() + "\" at width " + std::to_string(width);
      QString rejoined;
      for (const WrappedRows::Row& row : laidOut.rows) {
        const QString shown = text.mid(row.start, row.end - row.start);
        rejoined += shown;
        EXPECT_LE(row.ink, width) << where << ": \"" << shown.toStdString() << "\" is wider";
        if (row.end == text.size() || text[row.end - 1].isSpace()) continue;
        // The row ends inside a word: that word alone must be wider than the width.
        int from = row.end;
        while (from > 0 && !text[from - 1].isSpace()) --from;
        int to = row.end;
        while (to < text.size() && !text[to].isSpace()) ++to;
        const QString word = text.mid(from, to - from);
        EXPECT_GT(inkOf(word), width) << where << ": \"" << word.toStdString() << "\" fits but is broken after \""
                                      << shown.toStdString() << "\"";
      }
      EXPECT_EQ(rejoined.toStdString(), text.toStdString()) << where;
    }
  }
}

}  // namespace
