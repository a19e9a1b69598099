#pragma once
// The test window's line list. Each line is shown whole, wrapped to the list's width: between
// words where it can, inside a word (a long path) only where the word alone is wider than the
// list (line_wrap.h); nothing is ever scrolled sideways. A run of a night's batch adds tens of
// thousands of lines, so a line costs the same however many came before it: each line's height
// is worked out once, when it comes, and kept with the running total of the heights above it; a
// new line only appends to both, and a paint lays out just the lines in view. The heights are
// worked out anew only when the list's width or font changes (the window's size is fixed and the
// vertical scroll bar always there, so that is rare). The list scrolls by pixels, so a line
// taller than the list can be read down to its end.
//
// It is a list box of lines to the keyboard, the mouse and assistive technology: an item view
// over the lines' model (log_line_model.h) whose geometry (where a line is, which line is at a
// point, where the cursor keys lead, how to bring a line into view) is answered from the kept
// heights, so the item-view framework gives the keys and the one-line selection without anything
// made per line in advance. It is a list view to that framework; none of the list view's own
// layout runs (it would place every line anew as each one comes). Assistive technology is given
// the list of items a list view gives, from log_line_accessible.h. Up, Down, Page Up, Page Down,
// Home and End (also with Ctrl) move the current line and select it, in view; a press selects
// the line under the pointer and a drag takes the selection along; Ctrl+C copies the selected
// line (the current one when none is); the newest line added is the current one, in view and not
// selected.
//
// During a run a reader is told only what the user does: a line that comes tells nothing of its
// own (it becomes the current line silently), so a reader hears no flood of lines and keeps no item
// per line. End (or Ctrl+End) takes the user to the newest line, selects it and tells it as a list
// box tells a move there, also when that line had already become current by coming and each time
// it is pressed after more lines came. What assistive technology is given of the lines, and what
// it keeps of them, is log_line_accessible.h's.
#include <QAccessible>
#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace hvx::desk {

class LogLineModel;

class LogLineList : public QListView {
  Q_OBJECT
 public:
  explicit LogLineList(QWidget* parent = nullptr);

  // Appends a line; it becomes the current line, unselected, and the list scrolls to it. It is not
  // told to assistive technology on its own (see currentChanged).
  void addLine(const QString& text);
  void clear();

  int count() const;
  const QString& text(int row) const;
  int currentRow() const { return currentIndex().row(); }   // -1 when there is none
  int selectedRow() const;                                  // -1 when none is selected
  // How many times the lines were cleared since the list was made: a line's row names another line
  // after each.
  int clearings() const { return clearings_; }
  // Where the line is, in the coordinates of the list's viewport.
  using QListView::visualRect;
  QRect visualRect(int row) const;
  // Scrolls so that the line's top is at the top of the list, as far as the list can scroll.
  void scrollToTop(int row);

  // How many times a line's text has been laid out (to measure it or to draw it) since the list
  // was made: what the list's work grows with.
  int64_t linesLaidOut() const { return laidOut_; }

  // The item view's geometry, from the kept heights.
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;
  void reset() override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  QSize viewportSizeHint() const override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int textMargin() const;
  int measure(const QString& text);          // the line's height at the present width
  void remeasure();                          // every line anew, at a new width or font
  void updateScrollBar();
  int lastRow() const { return static_cast<int>(bottoms_.size()) - 1; }
  int64_t top(int row) const { return row == 0 ? 0 : bottoms_[static_cast<size_t>(row) - 1]; }
  int64_t bottom(int row) const { return bottoms_[static_cast<size_t>(row)]; }
  int64_t contentHeight() const { return bottoms_.empty() ? 0 : bottoms_.back(); }
  int rowAt(int64_t y) const;                // the line at content height y; -1 below the last
  int rowAtOrLast(int64_t y) const;          // the same, the first line above it, the last below
  void tellAssistiveTechnology(QAccessible::Event event, int row);
  bool goToTheNewestLineThatCame();
  void holdPaintsAfterARecentOne();

  LogLineModel* model_;
  std::vector<int64_t> bottoms_;   // the bottom of each line, counted from the top of the first
  int measuredWidth_ = -1;         // the viewport width the heights were worked out for
  int64_t laidOut_ = 0;
  bool addingLine_ = false;        // the current line moves to a line that came, not to the user's
  bool currentCameByItself_ = false;   // the current line became so by coming, the user not told
  int clearings_ = 0;
  QElapsedTimer sincePaint_;       // since the list was last drawn
  QTimer paintLater_;              // draws the lines that came while paints were held
};

}  // namespace hvx::desk
