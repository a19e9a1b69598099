#pragma once
// What assistive technology is given of the batch window's tests tree (batch_test_tree.h): a tree
// whose items are its lines as the tree shows them (a collapsed group's tests left out), each
// line a check box with the state of its box. The toolkit's own tree gives a line as a table cell
// whose tick a screen reader neither speaks when the focus reaches it nor when Space changes it,
// and calls a test "expanded"; here a test has no expansion at all, a group is expanded or
// collapsed, and a group's description says how many of its tests are ticked.
//
// The items are numbered as the view numbers them in its focus and selection events: child 0 is
// the (hidden) column header, the n-th line shown is child n. An item once given is kept, and answers for its
// line, until the lines are cleared or the tree goes.
#include <QAccessible>
#include <QAccessibleObject>
#include <map>

class QTreeWidgetItem;

namespace hvx::desk {

class BatchTestTree;

class BatchTreeAccessible : public QAccessibleObject {
 public:
  explicit BatchTreeAccessible(BatchTestTree* tree);
  ~BatchTreeAccessible() override;

  // Makes the toolkit give every tests tree this interface; only the first call installs.
  static void install();

  // The item of a line (null for a line the tree does not show).
  QAccessibleInterface* itemOf(QTreeWidgetItem* line) const;

  bool isValid() const override;
  QAccessible::Role role() const override { return QAccessible::Tree; }
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

 private:
  BatchTestTree* tree() const;
  void letGoOfAll() const;

  mutable std::map<QTreeWidgetItem*, QAccessible::Id> items_;
  mutable int keptOfClearing_ = 0;
  mutable QAccessible::Id header_ = 0;
};

}  // namespace hvx::desk
