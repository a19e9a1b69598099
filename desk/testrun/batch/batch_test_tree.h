#pragma once
// The batch window's tests tree: a tree of check boxes (the root, one group per component, one
// box per test) that tells a screen reader every tick. A reader is given each line as a check box
// (checked, not checked or partly checked, as the line's box shows), a group also as expanded or
// collapsed, never a test; a group and the tree also say how many of their tests are ticked. Every
// change of a box is told to the reader as it happens, whoever made it (Space, a click, a load). A
// reader does not speak a group's new count nor its opening and closing from the line's own
// states, so those are told by a notice (platform/qt/reader_notice.h) of the tree's window.
#include <QSet>
#include <QString>
#include <QTimer>
#include <QTreeWidget>

namespace hvx::platform::qt {
class ReaderNotice;
}

namespace hvx::desk {

// How many tests (lines marked with kTestRole) under a line are ticked, and how many there are.
struct TickCount {
  int ticked = 0;
  int tests = 0;
};
TickCount CountTicks(const QTreeWidgetItem* line);

// "9 of 59 tests ticked"
QString TickCountText(const TickCount& count);

class BatchTestTree : public QTreeWidget {
  Q_OBJECT
 public:
  // Marks a line that stands for a test (true), not for a group of tests.
  static constexpr int kTestRole = Qt::UserRole + 1;

  explicit BatchTestTree(QWidget* parent = nullptr);

  // While one lives, the changes of the lines' boxes are not told one by one: the window is being
  // made (or filled from a file before it shows), and a reader is given what it holds as it shows.
  class Untold {
   public:
    explicit Untold(BatchTestTree& tree) : tree_(tree) { ++tree_.untold_; }
    ~Untold() { --tree_.untold_; }
    Untold(const Untold&) = delete;
    Untold& operator=(const Untold&) = delete;

   private:
    BatchTestTree& tree_;
  };

  // Counts the clearings of the lines: a reader's item of a line cleared since answers as gone.
  int clearings() const { return clearings_; }
  void clearLines();

  // The ticked tests of the whole tree.
  TickCount ticks() const;

  // Tells a reader the group's box and how many of its tests are ticked now ("Processor checked,
  // 12 of 12 tests ticked."), after the user changed the group's box and its tests followed: once the events of
  // the change are handled, after the box's own change.
  void tellGroupTicks(QTreeWidgetItem* group);

 signals:
  // A box was ticked or cleared, by the user or by code; sent after the reader was told.
  void ticksChanged();

 private:
  void tellCheckChange(QTreeWidgetItem* line);
  void tellNewCounts();
  void tellExpansion(QTreeWidgetItem* group);
  void tell(const QString& text);

  int clearings_ = 0;
  int untold_ = 0;
  // The groups whose count changed, told together once the change is done (a group's box and
  // all its tests change in one go).
  QSet<QTreeWidgetItem*> newCounts_;
  QTreeWidgetItem* groupToTell_ = nullptr;   // whose new count the notice tells next
  QTimer countsLater_;
  platform::qt::ReaderNotice* notice_ = nullptr;   // made on the first telling, in the tree's window
};

}  // namespace hvx::desk
