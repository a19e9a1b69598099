#pragma once
// A notice a screen reader speaks unasked, wherever the user's focus is: a turn of the program
// that a sighted user sees happen (a run that starts, pauses, resumes or ends) and that no control
// the user is on would tell. The toolkit has no call that has a reader speak a text; a reader does
// speak a notification that is shown, so each text told is one: an item with the role of a
// notification, named by that text, shown as it is told. The item is a window of its own, owned
// by the window that tells it, off the screen, taking no focus: a reader speaks the windows around
// a notification first and looks through everything they hold to do so (the test window's
// thousands of lines, a question each, seconds of the reader's time for each notice).
//
// What a reader does with them shapes this helper:
// - A reader reads an item's name when it comes to the item's event, which may be seconds after
//   the event was sent, and takes an item shown again before it got there for one shown twice: it
//   speaks the newer showing only, with the newer text. So a text is never put in an item told
//   before: each text has an item of its own, which keeps its text (the last kKeptItems are kept;
//   older ones go, long after any reader has come to them).
// - A reader speaks a notification at once, cutting short whatever it was saying, an earlier
//   notice too. So a turn is shown no sooner than kNoticeGap after the turn before: a turn told
//   sooner waits, joined to any other waiting, and is shown together with them once the gap is
//   over (a run that ends a moment after it started is told "started" and then "ended").
// - A passing state (the test now running) matters only while it holds: it is shown at most once
//   every kPassingGap, never while a turn waits or within kNoticeGap after a turn was shown, and
//   only the newest one waits; one that is what the last notice said is not told again. A turn
//   may cut a passing state short; nothing cuts a turn short.
// A notice is meant for a few turns a minute, never for a change that comes with every line.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>

namespace hvx::platform::qt {

// One text told: the item a reader is given, a notification named by its text.
class ReaderNoticeItem : public QWidget {
  Q_OBJECT
 public:
  ReaderNoticeItem(QWidget* window, const QString& text);
  const QString& text() const { return text_; }

 private:
  QString text_;
};

class ReaderNotice : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kNoticeGap{2000};
  static constexpr std::chrono::milliseconds kPassingGap{1000};
  static constexpr int kKeptItems = 32;

  // The notices are owned by `window`, told while it is shown and hidden with it.
  explicit ReaderNotice(QWidget* window);

  // Has the turn `text` told: shown now, or once kNoticeGap has passed since the last turn shown,
  // with any other turn waiting then. A window not shown yet tells nothing (no reader knows it).
  void tell(const QString& text);
  // Has `text` told at once, with any turn still waiting: the answer to what the user just did (a
  // key, a click), which a reader would cut short anyway to speak what the key did. A turn told
  // within kNoticeGap after it waits, as after any turn.
  void answer(const QString& text);
  // Has the passing state `text` told, in place of any other passing state still waiting.
  void tellPassing(const QString& text);
  // The passing state that waits to be told; "" when none.
  const QString& waitingPassing() const { return passing_; }
  // The last turn told, waiting or shown.
  const QString& text() const { return text_; }
  // The text of the last notice shown ("" before the first).
  QString shownText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showDue();
  void show(const QString& text);
  static qint64 since(const QElapsedTimer& timer);

  QWidget* window_;
  QString text_;
  QStringList turns_;          // waiting, oldest first
  QString passing_;            // waiting; "" when none
  QElapsedTimer sinceTurn_;    // since the last turn was shown; invalid before the first
  QElapsedTimer sinceShown_;   // since the last notice of either kind was shown
  QTimer showLater_;
  std::deque<QPointer<ReaderNoticeItem>> items_;   // the newest last
};

}  // namespace hvx::platform::qt
