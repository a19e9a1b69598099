/*
 * Gives the line list to assistive technology as a one-column table whose cells are LineItem
 * objects, made on demand by child() and registered with QAccessible under an id.
 * LogLineAccessible keeps those ids by row in items_ and deletes them all in letGoOfAll. That
 * happens from the destructor, from modelChange on anything but an append, and from child() when
 * the list's clearing count shows a clearing it was not told of. Each LineItem compares the
 * clearing count it was made under with the list's, so an item from before a clearing reports
 * itself invalid. The factory that install() registers hands this interface to LogLineList widgets
 * only.
 */
#include "desk/testrun/log_line_accessible.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include "desk/testrun/log_line_list.h"

namespace hvx::desk {
namespace {

// One line of the list, known by its row and the clearing of the lines it came after, answering as
// a list view's item answers.
class LineItem : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
 public:
  // The clearing count taken here lets isValid tell this line apart from a later line with the
  // same row.
  LineItem(LogLineList* list, int row) : list_(list), row_(row), clearing_(list->clearings()) {}

  LogLineList* list() const { return list_; }
  int row() const { return row_; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  // Valid only while the list exists (the QPointer is null once it is destroyed), has a model, has
  // not been cleared since, and still has the row. Example: an item for row 5 made at clearing 2
  // stays invalid after a clear raises the count to 3, even once a new row 5 arrives.
  bool isValid() const override {
    return list_ && list_->model() && list_->clearings() == clearing_ && row_ < list_->count();
  }
  QObject* object() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    QRect view = list_->rect();
    // Both rectangles are in screen coordinates, since rect() returns one, so a line scrolled out
    // of the viewport reports itself invisible.
    view.translate(list_->mapToGlobal(QPoint(0, 0)));
    if (!view.intersects(rect())) state.invisible = true;
    const QModelIndex index = modelIndex();
    if (list_->selectionModel()->isSelected(index)) state.selected = true;
    if (list_->currentIndex() == index) state.focused = true;
    const QVariant checked = index.data(Qt::CheckStateRole);
    if (checked.toInt() == Qt::Checked) state.checked = true;
    const Qt::ItemFlags flags = index.flags();
    // Checkable only when the flag is set and the model actually returns a check state for the
    // line.
    if ((flags & Qt::ItemIsUserCheckable) && checked.isValid()) state.checkable = true;
    if (flags & Qt::ItemIsSelectable) {
      state.selectable = true;
      state.focusable = true;
      if (list_->selectionMode() == QAbstractItemView::MultiSelection) state.multiSelectable = true;
      if (list_->selectionMode() == QAbstractItemView::ExtendedSelection) state.extSelectable = true;
    }
    return state;
  }

  // visualRect is in viewport coordinates; the viewport's offset within the list and then the
  // list's screen position are added. A null rectangle is returned unmoved.
  QRect rect() const override {
    if (!isValid()) return {};
    QRect shown = list_->visualRect(row_);
    if (!shown.isNull()) {
      shown.translate(list_->viewport()->mapTo(list_, QPoint(0, 0)));
      shown.translate(list_->mapToGlobal(QPoint(0, 0)));
    }
    return shown;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const QModelIndex index = modelIndex();
    switch (t) {
      case QAccessible::Name: {
        const QString name = index.data(Qt::AccessibleTextRole).toString();
        // Falls back to the shown text when the model gives no accessible text for the line.
        return name.isEmpty() ? index.data(Qt::DisplayRole).toString() : name;
      }
      case QAccessible::Description:
        return index.data(Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}   // the lines are not editable

  // The list's own interface, which the factory below makes a LogLineAccessible.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  // The cell of a one-column table.
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Once the item is invalid its column and row answer -1, the answer for a cell no longer in the
  // table.
  int columnIndex() const override { return isValid() ? 0 : -1; }
  int rowIndex() const override { return isValid() ? row_ : -1; }
  bool isSelected() const override { return isValid() && list_->selectionModel()->isSelected(modelIndex()); }
  QAccessibleInterface* table() const override { return parent(); }

  // Toggling selects the line; the one selected line cannot be unselected, as in a list box.
  QStringList actionNames() const override { return {toggleAction()}; }
  // Goes through the table's interface so selection follows its rules: selectRow replaces any
  // selected line, and unselectRow refuses while one row is selected.
  void doAction(const QString& action) override {
    if (action != toggleAction() || !isValid()) return;
    QAccessibleTableInterface* lines = table()->tableInterface();
    if (isSelected()) {
      lines->unselectRow(row_);
    } else {
      lines->selectRow(row_);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Column 0 is the only column the list has.
  QModelIndex modelIndex() const { return list_->model()->index(row_, 0); }

  QPointer<LogLineList> list_;
  int row_;
  int clearing_;
};

// Returns nullptr for any other class, so the toolkit's own factories answer for it; the
// qobject_cast also guards against an object that is not a LogLineList.
QAccessibleInterface* lineListInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(LogLineList::staticMetaObject.className())) return nullptr;
  auto* list = qobject_cast<LogLineList*>(object);
  return list ? new LogLineAccessible(list) : nullptr;
}

}  // namespace

LogLineAccessible::LogLineAccessible(LogLineList* list) : QAccessibleObject(list) {}

// Deletes each registered item, so no item handed out by this interface stays in the registry
// after it.
LogLineAccessible::~LogLineAccessible() { letGoOfAll(); }

void LogLineAccessible::install() {
  // The static's one-time initialisation runs the comma expression once, so the calls every list
  // makes install the factory a single time.
  static const bool installed = (QAccessible::installFactory(&lineListInterface), true);
  (void)installed;
}

LogLineList* LogLineAccessible::list() const { return static_cast<LogLineList*>(object()); }

// Also requires a model, because the table answers call model() without checking it.
bool LogLineAccessible::isValid() const { return QAccessibleObject::isValid() && list()->model(); }

QAccessible::State LogLineAccessible::state() const {
  QAccessible::State state;
  const LogLineList* view = list();
  if (!view->testAttribute(Qt::WA_WState_Visible)) state.invisible = true;
  if (view->focusPolicy() != Qt::NoFocus) state.focusable = true;
  if (view->hasFocus()) state.focused = true;
  if (!view->isEnabled()) state.disabled = true;
  if (view->isWindow()) {
    if (view->windowFlags() & Qt::WindowSystemMenuHint) state.movable = true;
    // Movable and sizeable are only told for a list that is itself a window; sizeable then means
    // its minimum and maximum sizes differ.
    if (view->minimumSize() != view->maximumSize()) state.sizeable = true;
    if (view->isActiveWindow()) state.active = true;
  }
  return state;
}

QString LogLineAccessible::text(QAccessible::Text t) const {
  // Every text kind but Description answers with the accessible name.
  return t == QAccessible::Description ? list()->accessibleDescription() : list()->accessibleName();
}

QRect LogLineAccessible::rect() const {
  const LogLineList* view = list();
  if (!view->isVisible()) return {};
  // The whole widget's rectangle on the screen; empty while the list is hidden.
  return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

QAccessibleInterface* LogLineAccessible::parent() const {
  QObject* above = list()->parent();
  return above ? QAccessible::queryAccessibleInterface(above) : nullptr;
}

int LogLineAccessible::childCount() const { return list()->count(); }

QAccessibleInterface* LogLineAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // A differing count means the kept ids belong to lines of a run before the clearing, so they are
  // dropped before any new item is kept.
  if (keptOfClearing_ != list()->clearings()) {
    letGoOfAll();   // the lines were cleared while no reader listened
    keptOfClearing_ = list()->clearings();
  }
  // Grows the id table up to the asked row; new slots are 0, meaning no item yet. Example: asking
  // for row 9 with 3 slots makes 10 slots, and rows 3 to 8 stay 0.
  if (static_cast<size_t>(index) >= items_.size()) items_.resize(static_cast<size_t>(index) + 1);
  QAccessible::Id& id = items_[static_cast<size_t>(index)];
  // Each row is registered once and its id reused on later asks; kept_ counts the registered
  // items.
  if (id == 0) {
    id = QAccessible::registerAccessibleInterface(new LineItem(list(), index));
    ++kept_;
  }
  return QAccessible::accessibleInterface(id);
}

// Const so the const child() can call it, which is why the kept members are mutable; shrink_to_fit
// also returns the memory of a long run's table.
void LogLineAccessible::letGoOfAll() const {
  for (const QAccessible::Id id : items_) {
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
  items_.clear();
  items_.shrink_to_fit();
  kept_ = 0;
}

// Only a point on a line in view gives a line: not one over the scroll bar, the frame or beside the
// list, where the line at the point's height would be found.
QAccessibleInterface* LogLineAccessible::childAt(int x, int y) const {
  const QWidget* lines = list()->viewport();
  const QPoint point = lines->mapFromGlobal(QPoint(x, y));
  if (!lines->rect().contains(point)) return nullptr;
  const QModelIndex index = list()->indexAt(point);
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* LogLineAccessible::focusChild() const {
  const int current = list()->currentRow();
  // The list's current line is the focused child; none while no line is current.
  return current < 0 ? nullptr : child(current);
}

int LogLineAccessible::indexOfChild(const QAccessibleInterface* item) const {
  // Only a LineItem of this list that is still valid has an index; an item of another list, or of
  // lines since cleared, gives -1.
  const auto* line = dynamic_cast<const LineItem*>(item);
  return line && line->list() == list() && line->isValid() ? line->row() : -1;
}

void* LogLineAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Only the table interface is offered here; the cell and action interfaces are on LineItem.
  return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
}

// Cells exist only in column 0; a cell is the same kept item that child() gives.
QAccessibleInterface* LogLineAccessible::cellAt(int row, int column) const { return column == 0 ? child(row) : nullptr; }

QString LogLineAccessible::columnDescription(int column) const {
  return list()->model()->headerData(column, Qt::Horizontal).toString();
}

QString LogLineAccessible::rowDescription(int row) const { return list()->model()->headerData(row, Qt::Vertical).toString(); }

int LogLineAccessible::columnCount() const { return list()->model()->columnCount(); }

int LogLineAccessible::rowCount() const { return list()->count(); }

int LogLineAccessible::selectedCellCount() const { return static_cast<int>(list()->selectionModel()->selectedIndexes().size()); }

int LogLineAccessible::selectedColumnCount() const { return static_cast<int>(list()->selectionModel()->selectedColumns().size()); }

int LogLineAccessible::selectedRowCount() const { return static_cast<int>(list()->selectionModel()->selectedRows().size()); }

QList<QAccessibleInterface*> LogLineAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  // Each selected index is turned into a kept item, so reading the selection also registers items.
  for (const QModelIndex& index : list()->selectionModel()->selectedIndexes()) cells.append(child(index.row()));
  return cells;
}

QList<int> LogLineAccessible::selectedColumns() const {
  QList<int> columns;
  for (const QModelIndex& index : list()->selectionModel()->selectedColumns()) columns.append(index.column());
  return columns;
}

QList<int> LogLineAccessible::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : list()->selectionModel()->selectedRows()) rows.append(index.row());
  return rows;
}

// The empty index is the flat list's root, the parent of every line.
bool LogLineAccessible::isColumnSelected(int column) const { return list()->selectionModel()->isColumnSelected(column, {}); }

bool LogLineAccessible::isRowSelected(int row) const { return list()->selectionModel()->isRowSelected(row, {}); }

// The list holds one selected line at the most: choosing a line replaces the one chosen before, and
// the one selected line cannot be unselected.
bool LogLineAccessible::selectRow(int row) {
  const QModelIndex index = list()->model()->index(row, 0);
  if (!index.isValid()) return false;
  // Cleared first, so the new line replaces any selected line rather than joining it.
  list()->clearSelection();
  list()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return true;
}

bool LogLineAccessible::unselectRow(int row) {
  const QModelIndex index = list()->model()->index(row, 0);
  // The check is on the count, not on `row`: with row 4 the only selected line, unselectRow(7)
  // also returns false.
  if (!index.isValid() || selectedRowCount() == 1) return false;
  list()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}

// A line that comes is added at the end and moves no other line, so what is kept stays as it is;
// anything else (the lines cleared for a new run) lets go of every item, as the toolkit's list does.
// Where no reader listens this is not called; child() then finds the lines cleared.
void LogLineAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
  switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::DataChanged:
      // Changed data leaves every line at its row, so the kept items still answer for their lines.
      return;
    case QAccessibleTableModelChangeEvent::RowsInserted:
      // An append starts at the row count from before the insert. Example: three lines added to 10
      // give rowCount 13 and first row 10, and 13 - 3 = 10, so the kept items stay.
      if (event->firstRow() == rowCount() - (event->lastRow() - event->firstRow() + 1)) return;
      break;
    default:
      break;
  }
  letGoOfAll();
}

}  // namespace hvx::desk
