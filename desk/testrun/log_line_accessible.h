#pragma once
// What assistive technology is given of the test window's line list: a list whose items are its
// lines, answered as the toolkit answers for a list view (the same role, states, names, table and
// cell answers, actions), with one difference in what is kept.
//
// The toolkit's own list keeps an item for every line a reader or an event has named, each holding
// a lasting index of the model, and walks all of them for every line that comes: a reader's user
// who looks about during a night's run would slow every later line down. Here a line's item knows
// its line by its row (lines are only ever added at the end, or all cleared), so a line that comes
// walks nothing, and the items are kept in a small most-recently-named set. Items beyond that set
// are let go oldest first, never the item of the current line, of the selected line or of the line
// last told to a reader as focused: the item a reader holds as its focus always answers.
#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <list>
#include <unordered_map>

namespace hvx::desk {

class LogLineList;

class LogLineAccessible : public QAccessibleObject, public QAccessibleTableInterface {
 public:
  // How many items of lines are kept beyond the ones that are never let go.
  static constexpr int kKeptItems = 64;

  explicit LogLineAccessible(LogLineList* list);
  ~LogLineAccessible() override;

  // Makes the toolkit give every line list this interface. Called by each list before anything
  // can ask for its interface; only the first call installs.
  static void install();

  int keptItems() const { return static_cast<int>(items_.size()); }

  bool isValid() const override;
  QAccessible::Role role() const override { return QAccessible::List; }
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QAccessibleInterface* cellAt(int row, int column) const override;
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int columnCount() const override;
  int rowCount() const override;
  int selectedCellCount() const override;
  int selectedColumnCount() const override;
  int selectedRowCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QList<int> selectedColumns() const override;
  QList<int> selectedRows() const override;
  bool isColumnSelected(int column) const override;
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

 private:
  LogLineList* list() const;
  void letGoOfAll() const;
  void keepWithin() const;
  bool neverLetGo(int row) const;

  // Row -> its item's id and its place in `named_`, most recently named first.
  struct Kept {
    QAccessible::Id id;
    std::list<int>::iterator place;
  };
  mutable std::unordered_map<int, Kept> items_;
  mutable std::list<int> named_;
};

}  // namespace hvx::desk
