#pragma once
// What assistive technology is given of the test window's line list: a list whose items are its
// lines, answered as the toolkit answers for a list view (the same role, states, names, table and
// cell answers, actions), with one difference in what the items cost.
//
// The toolkit's own list keeps an item for every line a reader or an event has named, each holding
// a lasting index of the model, and walks all of them for every line that comes: a reader's user
// who looks about during a night's run would slow every later line down. Here a line's item knows
// its line by its row (lines are only ever added at the end, or all cleared) and holds no index of
// the model, so a line that comes walks nothing, however many items a reader was given. An item
// once given is kept, and answers for its line, until the lines are cleared or the list goes: a
// screen reader searches a list by asking every line for its state, and then still asks the line
// its user was on before the move. An item of a line of a run before the lines were cleared
// answers as gone, also where no reader heard of the clearing.
#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <vector>

namespace hvx::desk {

class LogLineList;

class LogLineAccessible : public QAccessibleObject, public QAccessibleTableInterface {
 public:
  explicit LogLineAccessible(LogLineList* list);
  ~LogLineAccessible() override;

  // Makes the toolkit give every line list this interface. Called by each list before anything
  // can ask for its interface; only the first call installs.
  static void install();

  // How many items of lines are kept: the lines a reader was given since the lines were cleared.
  int keptItems() const { return kept_; }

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

  mutable std::vector<QAccessible::Id> items_;   // by row; 0 where no item was given
  mutable int kept_ = 0;
  mutable int keptOfClearing_ = 0;   // the list's clearing the kept items' lines belong to
};

}  // namespace hvx::desk
