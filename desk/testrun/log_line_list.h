#pragma once
// The test window's line list. Each line is shown whole, wrapped to the list's width: between
// words where it can, inside a word (a long path) only where the word alone is wider than the
// list; nothing is ever scrolled sideways. A run of a night's batch adds tens of thousands of
// lines, so a line costs the same however many came before it: each line's height is worked
// out once, when it comes, and kept with the running total of the heights above it; a new line
// only appends to both, and a paint lays out just the lines in view. The heights are worked out
// anew only when the list's width or font changes (the window's size is fixed and the vertical
// scroll bar always there, so that is rare). The list scrolls by pixels, so a line taller than
// the list can be read down to its end.
//
// It looks and behaves as a list box of lines: a click selects the line under it (Ctrl+C copies
// it), the newest line added is the current one, in view and not selected.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace hvx::desk {

class LogLineList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit LogLineList(QWidget* parent = nullptr);

  // Appends a line; it becomes the current line, unselected, and the list scrolls to it.
  void addLine(const QString& text);
  void clear();

  int count() const { return static_cast<int>(lines_.size()); }
  const QString& text(int row) const { return lines_.at(static_cast<size_t>(row)); }
  int currentRow() const { return current_; }     // -1 when there is none
  int selectedRow() const { return selected_; }   // -1 when none is selected
  // Where the line is, in the coordinates of the list's viewport.
  QRect visualRect(int row) const;
  // Scrolls so that the line's top is at the top of the list, as far as the list can scroll.
  void scrollToTop(int row);
  void scrollToBottom();

  // How many times a line's text has been laid out (to measure it or to draw it) since the list
  // was made: what the list's work grows with.
  int64_t linesLaidOut() const { return laidOut_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int textMargin() const;
  int measure(const QString& text);          // the line's height at the present width
  void remeasure();                          // every line anew, at a new width or font
  void updateScrollBar();
  int64_t top(int row) const { return row == 0 ? 0 : bottoms_[static_cast<size_t>(row) - 1]; }
  int64_t contentHeight() const { return bottoms_.empty() ? 0 : bottoms_.back(); }
  int rowAt(int64_t y) const;                // the line at content height y; -1 below the last
  void holdPaintsAfterARecentOne();

  std::vector<QString> lines_;
  std::vector<int64_t> bottoms_;   // the bottom of each line, counted from the top of the first
  int measuredWidth_ = -1;         // the viewport width the heights were worked out for
  int current_ = -1;
  int selected_ = -1;
  int64_t laidOut_ = 0;
  QElapsedTimer sincePaint_;       // since the list was last drawn
  QTimer paintLater_;              // draws the lines that came while paints were held
};

}  // namespace hvx::desk
