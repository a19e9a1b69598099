#include "desk/testrun/batch/batch_test_tree.h"

#include <QAccessible>
#include <utility>
#include <vector>

#include "desk/testrun/batch/batch_tree_accessible.h"
#include "platform/qt/reader_notice.h"

namespace hvx::desk {

TickCount CountTicks(const QTreeWidgetItem* line) {
  TickCount count;
  std::vector<const QTreeWidgetItem*> pending{line};
  while (!pending.empty()) {
    const QTreeWidgetItem* current = pending.back();
    pending.pop_back();
    if (current->data(0, BatchTestTree::kTestRole).toBool()) {
      ++count.tests;
      if (current->checkState(0) == Qt::Checked) ++count.ticked;
    }
    for (int i = 0; i < current->childCount(); ++i) pending.push_back(current->child(i));
  }
  return count;
}

namespace {
QString testsWord(int tests) { return tests == 1 ? QStringLiteral("test") : QStringLiteral("tests"); }
}  // namespace

QString TickCountText(const TickCount& count) {
  return QStringLiteral("%1 of %2 %3 ticked").arg(count.ticked).arg(count.tests).arg(testsWord(count.tests));
}

BatchTestTree::BatchTestTree(QWidget* parent) : QTreeWidget(parent) {
  BatchTreeAccessible::install();
  // Only a change of a box is told: its text, flags and data change as the lines are made, and
  // each told change costs a round of a reader's questions.
  connect(model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
            if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)) return;
            for (int row = first.row(); row <= last.row(); ++row)
              if (QTreeWidgetItem* line = itemFromIndex(first.siblingAtRow(row))) tellCheckChange(line);
          });
  countsLater_.setSingleShot(true);
  countsLater_.setInterval(0);
  connect(&countsLater_, &QTimer::timeout, this, &BatchTestTree::tellNewCounts);
  connect(this, &QTreeWidget::itemExpanded, this, &BatchTestTree::tellExpansion);
  connect(this, &QTreeWidget::itemCollapsed, this, &BatchTestTree::tellExpansion);
}

void BatchTestTree::clearLines() {
  ++clearings_;
  newCounts_.clear();
  groupToTell_ = nullptr;
  clear();
}

TickCount BatchTestTree::ticks() const {
  TickCount all;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const TickCount count = CountTicks(topLevelItem(i));
    all.ticked += count.ticked;
    all.tests += count.tests;
  }
  return all;
}

// A reader hears the box of the line it is on change (Space, a click, a load); the lines above
// it say how many of their tests are ticked, which changed with it.
void BatchTestTree::tellCheckChange(QTreeWidgetItem* line) {
  if (untold_ > 0 || !QAccessible::isActive()) return;
  auto* tree = dynamic_cast<BatchTreeAccessible*>(QAccessible::queryAccessibleInterface(this));
  if (!tree) return;
  if (QAccessibleInterface* item = tree->itemOf(line)) {
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent event(item, checked);
    QAccessible::updateAccessibility(&event);
  }
  for (QTreeWidgetItem* above = line->parent(); above; above = above->parent()) newCounts_.insert(above);
  countsLater_.start();
}

// Each group whose count changed is told once, however many of its tests changed.
void BatchTestTree::tellNewCounts() {
  const QSet<QTreeWidgetItem*> groups = std::exchange(newCounts_, {});
  if (QTreeWidgetItem* group = std::exchange(groupToTell_, nullptr)) {
    const QString box = group->checkState(0) == Qt::Checked ? QStringLiteral("checked") : QStringLiteral("not checked");
    tell(QStringLiteral("%1 %2, %3.").arg(group->text(0), box, TickCountText(CountTicks(group))));
  }
  if (!QAccessible::isActive()) return;
  auto* tree = dynamic_cast<BatchTreeAccessible*>(QAccessible::queryAccessibleInterface(this));
  if (!tree) return;
  for (QTreeWidgetItem* group : groups) {
    if (QAccessibleInterface* item = tree->itemOf(group)) {
      QAccessibleEvent event(item, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
}

// Told after the box's own change, which a reader speaks at once and would cut the notice short;
// the notice says the box's state too, in case the reader speaks it and then cuts the box short.
void BatchTestTree::tellGroupTicks(QTreeWidgetItem* group) {
  groupToTell_ = group;
  countsLater_.start();
}

// Left and Right (or a click on the mark) open and close a group; a sighted user sees its tests
// come and go.
void BatchTestTree::tellExpansion(QTreeWidgetItem* group) {
  const int tests = CountTicks(group).tests;
  tell(group->isExpanded() ? QStringLiteral("%1 expanded, %2 %3.").arg(group->text(0)).arg(tests).arg(testsWord(tests))
                           : QStringLiteral("%1 collapsed.").arg(group->text(0)));
}

void BatchTestTree::tell(const QString& text) {
  if (untold_ > 0 || !QAccessible::isActive() || !isVisible()) return;
  if (!notice_) notice_ = new platform::qt::ReaderNotice(window());
  notice_->answer(text);
}

}  // namespace hvx::desk
