#include "desk/testrun/batch/batch_test_tree.h"

#include <QAccessible>
#include <vector>

#include "desk/testrun/batch/batch_tree_accessible.h"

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

QString TickCountText(const TickCount& count) {
  return QStringLiteral("%1 of %2 %3 ticked")
      .arg(count.ticked)
      .arg(count.tests)
      .arg(count.tests == 1 ? QStringLiteral("test") : QStringLiteral("tests"));
}

BatchTestTree::BatchTestTree(QWidget* parent) : QTreeWidget(parent) {
  BatchTreeAccessible::install();
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* line, int) { tellCheckChange(line); });
}

void BatchTestTree::clearLines() {
  ++clearings_;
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
  if (!QAccessible::isActive()) return;
  auto* tree = dynamic_cast<BatchTreeAccessible*>(QAccessible::queryAccessibleInterface(this));
  if (!tree) return;
  if (QAccessibleInterface* item = tree->itemOf(line)) {
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent event(item, checked);
    QAccessible::updateAccessibility(&event);
  }
  for (QTreeWidgetItem* above = line->parent(); above; above = above->parent()) {
    if (QAccessibleInterface* item = tree->itemOf(above)) {
      QAccessibleEvent event(item, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
}

}  // namespace hvx::desk
