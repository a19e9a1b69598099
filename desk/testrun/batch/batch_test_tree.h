#pragma once
// The batch window's tests tree: a tree of check boxes (the root, one group per component, one
// box per test) that tells a screen reader every tick. A reader is given each line as a check box
// (checked, not checked or partly checked, as the line's box shows), a group also as expanded or
// collapsed, never a test; a group and the tree also say how many of their tests are ticked. Every
// change of a box is told to the reader as it happens, whoever made it (Space, a click, a load). A
// reader does not speak a group's new count nor its opening and closing from the line's own
// states, so those are told by a notice (platform/qt/reader_notice.h) of the tree's window.
#include <QTreeWidget>
#include <QString>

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

  // Counts the clearings of the lines: a reader's item of a line cleared since answers as gone.
  int clearings() const { return clearings_; }
  void clearLines();

  // The ticked tests of the whole tree.
  TickCount ticks() const;

  // Tells a reader how many of a group's tests are ticked now ("Processor: 12 of 12 tests
  // ticked."), after the user changed the group's box and its tests followed.
  void tellGroupTicks(QTreeWidgetItem* group);

 signals:
  // A box was ticked or cleared, by the user or by code; sent after the reader was told.
  void ticksChanged();

 private:
  void tellCheckChange(QTreeWidgetItem* line);
  void tellExpansion(QTreeWidgetItem* group);
  void tell(const QString& text);

  int clearings_ = 0;
  platform::qt::ReaderNotice* notice_ = nullptr;   // made on the first telling, in the tree's window
};

}  // namespace hvx::desk
