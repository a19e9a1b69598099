/*
 * Gives assistive technology a tree whose children are a header item followed by the lines the
 * view shows, each line answering as a check box. shownLines recomputes the shown order on every
 * call to child, childCount and indexOfChild. itemOf creates one LineItem per line and keeps its
 * registered id in items_, so the same line always yields the same interface. When the tree's
 * clearings() count moves on, all kept items are let go. Each LineItem records the clearing it was
 * made in and answers as invalid once that count changes.
 */
#include "desk/testrun/batch/batch_tree_accessible.h"

#include <QHeaderView>
#include <QPointer>
#include <vector>

#include "desk/testrun/batch/batch_test_tree.h"

namespace hvx::desk {
namespace {

// The lines in the order the tree shows them: a collapsed or hidden line's lines left out.
std::vector<QTreeWidgetItem*> shownLines(const QTreeWidget* tree) {
  // Pre-order walk that uses a stack. Children are pushed in reverse so they pop in order; for
  // example, with Processor collapsed the order is T0, Processor, Memory, then Memory's tests.
  std::vector<QTreeWidgetItem*> lines;
  std::vector<QTreeWidgetItem*> pending;
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) pending.push_back(tree->topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* line = pending.back();
    pending.pop_back();
    // A hidden line is skipped before its children are pushed, so its whole subtree is left out.
    if (line->isHidden()) continue;
    lines.push_back(line);
    if (!line->isExpanded()) continue;
    for (int i = line->childCount() - 1; i >= 0; --i) pending.push_back(line->child(i));
  }
  return lines;
}

// An item of the tree with nothing under it and no text to set: a line or the column header.
class LeafItem : public QAccessibleInterface {
 public:
  // tree_ is a QPointer, so once the tree is destroyed it reads as null instead of dangling.
  explicit LeafItem(BatchTestTree* tree) : tree_(tree) {}
  void setText(QAccessible::Text, const QString&) override {}
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(tree_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

 protected:
  QPointer<BatchTestTree> tree_;
};

// One line of the tree, answering as a check box.
class LineItem : public LeafItem, public QAccessibleActionInterface {
 public:
  // The clearing count taken here ties the item to the tree's current set of lines.
  LineItem(BatchTestTree* tree, QTreeWidgetItem* line) : LeafItem(tree), line_(line), clearing_(tree->clearings()) {}

  QTreeWidgetItem* line() const { return line_; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  // After clearLines the count differs, so every answer below returns empty and never touches
  // line_, which may already be deleted.
  bool isValid() const override { return tree_ && tree_->clearings() == clearing_; }
  QObject* object() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::CheckBox; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    // rect() is in global coordinates, so the viewport is moved to global before the two are
    // compared; a line scrolled out of view, or with no shown rectangle, counts as invisible.
    QRect view = tree_->viewport()->rect();
    view.translate(tree_->viewport()->mapToGlobal(QPoint(0, 0)));
    if (line_->isHidden() || !view.intersects(rect())) state.invisible = true;
    state.focusable = true;
    state.selectable = true;
    if (line_->isSelected()) state.selected = true;
    // A line counts as focused only while it is the current item and the tree itself holds focus.
    if (tree_->currentItem() == line_ && tree_->hasFocus()) state.focused = true;
    if (!(line_->flags() & Qt::ItemIsEnabled) || !tree_->isEnabled()) state.disabled = true;
    state.checkable = true;
    switch (line_->checkState(0)) {
      case Qt::Checked:
        state.checked = true;
        break;
      case Qt::PartiallyChecked:
        state.checkStateMixed = true;
        break;
      default:
        break;
    }
    // A group opens and closes; a test has nothing to open. A group is not called expandable: a
    // reader then takes the change of its box for a change of its expansion and keeps quiet.
    if (line_->childCount() > 0) {
      if (line_->isExpanded()) {
        state.expanded = true;
      } else {
        state.collapsed = true;
      }
    }
    return state;
  }

  QRect rect() const override {
    if (!isValid()) return {};
    QRect shown = tree_->visualItemRect(line_);
    // visualItemRect is null for a line that is not laid out, such as one under a collapsed group.
    if (shown.isNull()) return {};
    shown.translate(tree_->viewport()->mapToGlobal(QPoint(0, 0)));
    return shown;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return line_->text(0);
    // A group says how many of its tests are ticked; a test says its tick as a check box.
    if (t == QAccessible::Description && !line_->data(0, BatchTestTree::kTestRole).toBool())
      return TickCountText(CountTicks(line_));
    return {};
  }

  // Toggling ticks or clears the box, as Space does.
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& action) override {
    // Ignores invalid or non-checkable lines. Unchecked and partly checked both become Checked.
    // The change goes through setCheckState, so itemChanged fires as it would for Space.
    if (action != toggleAction() || !isValid() || !(line_->flags() & Qt::ItemIsUserCheckable)) return;
    line_->setCheckState(0, line_->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
  }

 private:
  QTreeWidgetItem* line_;   // read only while the clearing is the same
  int clearing_;
};

// The tree's column header, hidden: the view counts it as its first child in the events it sends
// (focus, selection), so the lines follow it.
class HeaderItem : public LeafItem {
 public:
  explicit HeaderItem(BatchTestTree* tree) : LeafItem(tree) {}
  // Valid as long as the tree lives; the header is not tied to any clearing.
  bool isValid() const override { return !tree_.isNull(); }
  QObject* object() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = tree_ && tree_->isHeaderHidden();
    return state;
  }
  QRect rect() const override { return {}; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && tree_ ? tree_->headerItem()->text(0) : QString();
  }
};

// Any other class name gets nullptr, which lets the toolkit fall back to its own interface.
QAccessibleInterface* testsTreeInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(BatchTestTree::staticMetaObject.className())) return nullptr;
  auto* tree = qobject_cast<BatchTestTree*>(object);
  return tree ? new BatchTreeAccessible(tree) : nullptr;
}

}  // namespace

BatchTreeAccessible::BatchTreeAccessible(BatchTestTree* tree) : QAccessibleObject(tree) {}

// Deletes the registered line items and the header item, which this object created.
BatchTreeAccessible::~BatchTreeAccessible() {
  letGoOfAll();
  if (header_ != 0) QAccessible::deleteAccessibleInterface(header_);
}

void BatchTreeAccessible::install() {
  // A function-local static is initialised once, so installFactory runs only on the first call.
  static const bool installed = (QAccessible::installFactory(&testsTreeInterface), true);
  (void)installed;
}

// Safe to cast because the only constructor takes a BatchTestTree.
BatchTestTree* BatchTreeAccessible::tree() const { return static_cast<BatchTestTree*>(object()); }

bool BatchTreeAccessible::isValid() const { return QAccessibleObject::isValid(); }

QAccessible::State BatchTreeAccessible::state() const {
  QAccessible::State state;
  const BatchTestTree* view = tree();
  if (!view->isVisible()) state.invisible = true;
  if (view->focusPolicy() != Qt::NoFocus) state.focusable = true;
  if (view->hasFocus()) state.focused = true;
  if (!view->isEnabled()) state.disabled = true;
  return state;
}

QString BatchTreeAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) return tree()->accessibleName();
  if (t == QAccessible::Description) return tree()->accessibleDescription();
  return {};
}

QRect BatchTreeAccessible::rect() const {
  const BatchTestTree* view = tree();
  if (!view->isVisible()) return {};
  return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

QAccessibleInterface* BatchTreeAccessible::parent() const {
  QObject* above = tree()->parent();
  return above ? QAccessible::queryAccessibleInterface(above) : nullptr;
}

// Child 0 is the header, so a tree with three shown lines has four children.
int BatchTreeAccessible::childCount() const { return 1 + static_cast<int>(shownLines(tree()).size()); }

QAccessibleInterface* BatchTreeAccessible::itemOf(QTreeWidgetItem* line) const {
  if (!line || line->treeWidget() != tree()) return nullptr;
  // Dropped lazily, on the first lookup after a clearing. Otherwise a line pointer reused by a new
  // line could map to a stale item.
  if (keptOfClearing_ != tree()->clearings()) {
    letGoOfAll();   // the lines were cleared: the kept items name lines that are gone
    keptOfClearing_ = tree()->clearings();
  }
  // operator[] inserts id 0 for a line not seen yet; the line is checked only for belonging to
  // this tree.
  QAccessible::Id& id = items_[line];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new LineItem(tree(), line));
  return QAccessible::accessibleInterface(id);
}

QAccessibleInterface* BatchTreeAccessible::child(int index) const {
  if (index == 0) {
    if (header_ == 0) header_ = QAccessible::registerAccessibleInterface(new HeaderItem(tree()));
    return QAccessible::accessibleInterface(header_);
  }
  const std::vector<QTreeWidgetItem*> lines = shownLines(tree());
  // Index n maps to lines[n − 1]; an index past the last shown line, or a negative one, gives
  // null.
  if (index < 1 || static_cast<size_t>(index) > lines.size()) return nullptr;
  return itemOf(lines[static_cast<size_t>(index) - 1]);
}

// Deleting also unregisters each id; the map is emptied so no deleted id is handed out again.
void BatchTreeAccessible::letGoOfAll() const {
  for (const auto& [line, id] : items_) QAccessible::deleteAccessibleInterface(id);
  items_.clear();
}

// The global point is mapped into the viewport; a point outside it, or over no line, gives null.
QAccessibleInterface* BatchTreeAccessible::childAt(int x, int y) const {
  const QWidget* lines = tree()->viewport();
  const QPoint point = lines->mapFromGlobal(QPoint(x, y));
  if (!lines->rect().contains(point)) return nullptr;
  return itemOf(tree()->itemAt(point));
}

// No current item gives null, because itemOf rejects a null line.
QAccessibleInterface* BatchTreeAccessible::focusChild() const { return itemOf(tree()->currentItem()); }

int BatchTreeAccessible::indexOfChild(const QAccessibleInterface* item) const {
  const auto* line = dynamic_cast<const LineItem*>(item);
  // The header is matched by identity with its registered interface. Anything that is neither a
  // LineItem nor the header gives -1.
  if (!line) return item == QAccessible::accessibleInterface(header_) && header_ != 0 ? 0 : -1;
  // Rejects a stale item, or a LineItem whose parent interface is not this tree.
  if (!line->isValid() || line->parent() != this) return -1;
  const std::vector<QTreeWidgetItem*> lines = shownLines(tree());
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line->line()) return static_cast<int>(i) + 1;
  // The returned index matches child(): the shown position plus one; a line not shown gives -1.
  return -1;
}

}  // namespace hvx::desk
