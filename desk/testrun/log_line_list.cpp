#include "desk/testrun/log_line_list.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

#include "desk/testrun/line_wrap.h"
#include "desk/testrun/log_line_accessible.h"
#include "desk/testrun/log_line_model.h"

namespace hvx::desk {
namespace {

// A line break inside a line is shown as one, within the line, as a list box shows it.
QString shownText(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return shown;
}

// Lines that come faster than this are drawn together, once per interval.
constexpr int kFrameMs = 40;

int clampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

LogLineList::LogLineList(QWidget* parent) : QListView(parent), model_(new LogLineModel(this)) {
  LogLineAccessible::install();
  paintLater_.setSingleShot(true);
  connect(&paintLater_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int LogLineList::count() const { return model_->count(); }

const QString& LogLineList::text(int row) const { return model_->line(row); }

int LogLineList::selectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// The blank the style leaves between a line's edge and its text.
int LogLineList::textMargin() const { return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1; }

int LogLineList::measure(const QString& text) {
  ++laidOut_;
  QTextLayout layout(shownText(text), font());
  const int width = std::max(1, viewport()->width() - 2 * textMargin());
  const int textHeight = qCeil(layOutWrapped(layout, width));
  return std::max(textHeight, fontMetrics().height()) + 2;
}

void LogLineList::remeasure() {
  measuredWidth_ = viewport()->width();
  bottoms_.resize(static_cast<size_t>(count()));
  int64_t below = 0;
  for (int row = 0; row < count(); ++row) bottoms_[static_cast<size_t>(row)] = below += measure(text(row));
  updateScrollBar();
  viewport()->update();
}

// A run that pumps the window's events after every line would otherwise draw the list, its scroll
// bar and the window again for each line: far more than the list's own work. While lines come
// faster than the frame interval, drawing waits (updates held) and the lines that came meanwhile
// are drawn at once when it ends. Where the list stands and what it holds change at once, so
// nothing but the drawing is late, and by one interval at the most.
void LogLineList::holdPaintsAfterARecentOne() {
  if (!isVisible() || !sincePaint_.isValid()) return;
  const qint64 since = sincePaint_.elapsed();
  if (since >= kFrameMs) return;
  if (!paintLater_.isActive()) paintLater_.start(static_cast<int>(kFrameMs - since));
  if (updatesEnabled()) setUpdatesEnabled(false);
}

void LogLineList::addLine(const QString& text) {
  holdPaintsAfterARecentOne();
  model_->append(text);
  // The newest line is the current one and nothing is selected; the lines in view move up as
  // they are (scrollContentsBy), and only the lines whose look changed are drawn again.
  const QScopedValueRollback<bool> adding(addingLine_, true);
  selectionModel()->setCurrentIndex(model_->index(lastRow()), QItemSelectionModel::Clear);
  currentCameByItself_ = true;
  scrollToBottom();
}

void LogLineList::clear() { model_->clear(); }

void LogLineList::reset() {
  bottoms_.clear();
  currentCameByItself_ = false;
  ++clearings_;
  QListView::reset();
}

// A new line is measured once, at its end of the kept heights.
void LogLineList::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (start != static_cast<int>(bottoms_.size()) || measuredWidth_ != viewport()->width()) {
    remeasure();
  } else {
    for (int row = start; row <= end; ++row) bottoms_.push_back(contentHeight() + measure(text(row)));
    updateScrollBar();
  }
  QAbstractItemView::rowsInserted(parent, start, end);
}

void LogLineList::doItemsLayout() {
  if (viewport()->width() != measuredWidth_) remeasure();
  QAbstractItemView::doItemsLayout();
}

void LogLineList::updateGeometries() {
  updateScrollBar();
  QAbstractItemView::updateGeometries();
}

void LogLineList::updateScrollBar() {
  const int page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, static_cast<int>(std::clamp<int64_t>(contentHeight() - page, 0, INT_MAX)));
  bar->setPageStep(page);
  bar->setSingleStep(fontMetrics().height());
}

void LogLineList::scrollContentsBy(int dx, int dy) { QAbstractItemView::scrollContentsBy(dx, dy); }

QSize LogLineList::viewportSizeHint() const { return QAbstractItemView::viewportSizeHint(); }

int LogLineList::verticalOffset() const { return verticalScrollBar()->value(); }

QRect LogLineList::visualRect(int row) const {
  if (row < 0 || row > lastRow()) return {};
  const int64_t y = top(row) - verticalOffset();
  return QRect(0, clampToInt(y), viewport()->width(), clampToInt(bottom(row) - top(row)));
}

QRect LogLineList::visualRect(const QModelIndex& index) const {
  return index.isValid() && index.model() == model_ ? visualRect(index.row()) : QRect();
}

void LogLineList::scrollToTop(int row) {
  if (row >= 0 && row <= lastRow()) scrollTo(model_->index(row), PositionAtTop);
}

void LogLineList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.row() > lastRow()) return;
  const int row = index.row();
  const int64_t page = viewport()->height();
  const int64_t offset = verticalOffset();
  int64_t to = offset;
  switch (hint) {
    case EnsureVisible:
      // A line taller than the list is shown from its top.
      if (top(row) < offset) {
        to = top(row);
      } else if (bottom(row) > offset + page) {
        to = std::min(top(row), bottom(row) - page);
      }
      break;
    case PositionAtTop:
      to = top(row);
      break;
    case PositionAtBottom:
      to = bottom(row) - page;
      break;
    case PositionAtCenter:
      to = top(row) - (page - (bottom(row) - top(row))) / 2;
      break;
  }
  verticalScrollBar()->setValue(clampToInt(to));
}

int LogLineList::rowAt(int64_t y) const {
  if (y < 0) return -1;
  const auto below = std::upper_bound(bottoms_.begin(), bottoms_.end(), y);
  return below == bottoms_.end() ? -1 : static_cast<int>(below - bottoms_.begin());
}

int LogLineList::rowAtOrLast(int64_t y) const {
  if (bottoms_.empty()) return -1;
  if (y < 0) return 0;
  const int row = rowAt(y);
  return row < 0 ? lastRow() : row;
}

QModelIndex LogLineList::indexAt(const QPoint& point) const {
  const int row = rowAt(verticalOffset() + static_cast<int64_t>(point.y()));
  return row < 0 ? QModelIndex() : model_->index(row);
}

// Where a key takes the current line. A page is the list's height: Page Down goes to the last
// line that lies whole within a page starting at the current line's top, Page Up to the first
// within a page ending at its bottom, so the line left and the line reached are in one page; a
// page always moves by one line at least.
QModelIndex LogLineList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  if (bottoms_.empty()) return {};
  const int current = currentRow();
  // With no current line yet, any key starts at the first line (End at the last).
  if (current < 0) return model_->index(action == MoveEnd ? lastRow() : 0);
  const int64_t page = viewport()->height();
  int to = current;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      to = current - 1;
      break;
    case MoveDown:
    case MoveNext:
      to = current + 1;
      break;
    case MoveHome:
      to = 0;
      break;
    case MoveEnd:
      to = lastRow();
      break;
    case MovePageDown: {
      const int64_t limit = top(current) + page;
      to = rowAt(limit);
      if (to < 0) {
        to = lastRow();
      } else if (bottom(to) > limit) {
        --to;
      }
      to = std::max(to, current + 1);
      break;
    }
    case MovePageUp: {
      const int64_t limit = bottom(current) - page;
      to = rowAtOrLast(limit);
      if (limit > 0 && top(to) < limit) ++to;
      to = std::min(to, current - 1);
      break;
    }
    case MoveLeft:
    case MoveRight:
      return currentIndex();
  }
  return model_->index(std::clamp(to, 0, lastRow()));
}

// The lines a rectangle of the viewport touches; a rectangle below the last line touches the last,
// so a drag past the end keeps the last line selected.
void LogLineList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QRect area = rect.normalized();
  const int first = rowAtOrLast(verticalOffset() + static_cast<int64_t>(area.top()));
  const int last = rowAtOrLast(verticalOffset() + static_cast<int64_t>(area.bottom()));
  QItemSelection lines;
  if (first >= 0) lines.select(model_->index(first), model_->index(last));
  selectionModel()->select(lines, command);
}

QRegion LogLineList::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.bottom() > lastRow()) continue;
    const int64_t offset = verticalOffset();
    const int64_t from = std::max<int64_t>(top(range.top()) - offset, -1);
    const int64_t to = std::min<int64_t>(bottom(range.bottom()) - offset, viewport()->height() + 1);
    if (from < to) region += QRect(0, static_cast<int>(from), viewport()->width(), static_cast<int>(to - from));
  }
  return region;
}

// The list view's own announcements number the lines by its own layout, which never runs here;
// the line's row is its number in the accessible list. The events are the ones a list box sends:
// the line that became selected is told as added to the selection, the one left as removed.
void LogLineList::tellAssistiveTechnology(QAccessible::Event event, int row) {
  QAccessibleEvent told(this, event);
  told.setChild(row);
  QAccessible::updateAccessibility(&told);
}

// A move the user makes is told as a list box tells it; a line that comes during a run is not:
// a reader has no use for hundreds of lines a second, and every line an event names is an item
// kept for the reader. The newest line is the list's current item, so a reader finds it by asking
// the list for its focused item, and End tells it (goToTheNewestLineThatCame). As in a list view,
// Focus is told once the list has scrolled to the line, so the line a reader is told of is in view.
void LogLineList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (!addingLine_) currentCameByItself_ = false;
  QAbstractItemView::currentChanged(current, previous);
  if (QAccessible::isActive() && current.isValid() && hasFocus() && !addingLine_) tellAssistiveTechnology(QAccessible::Focus, current.row());
}

// End where the newest line is already current because it came: the key moves nothing, so a list
// box would neither select nor tell anything. The user asked for the newest line, so it is chosen
// and told as a move there: selected, in view, told as focused.
bool LogLineList::goToTheNewestLineThatCame() {
  if (!currentCameByItself_ || currentRow() != lastRow() || selectedRow() == lastRow()) return false;
  currentCameByItself_ = false;
  const QModelIndex newest = model_->index(lastRow());
  selectionModel()->select(newest, QItemSelectionModel::ClearAndSelect);
  scrollTo(newest);
  if (QAccessible::isActive() && hasFocus()) tellAssistiveTechnology(QAccessible::Focus, lastRow());
  return true;
}

void LogLineList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (QAccessible::isActive()) {
    if (!selected.isEmpty()) tellAssistiveTechnology(QAccessible::SelectionAdd, selected.first().top());
    if (!deselected.isEmpty()) tellAssistiveTechnology(QAccessible::SelectionRemove, deselected.first().top());
  }
  QAbstractItemView::selectionChanged(selected, deselected);
}

void LogLineList::paintEvent(QPaintEvent* event) {
  sincePaint_.restart();
  QPainter painter(viewport());
  const int64_t offset = verticalOffset();
  const QRect area = event->rect();
  const int margin = textMargin();
  const int current = currentRow();
  const int selected = selectedRow();
  // The style draws each line's background, selection and focus as it draws a list box's item,
  // from the options a list box gives it; the text is drawn here.
  QStyleOptionViewItem item;
  item.initFrom(this);
  item.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  if (!hasFocus()) item.state &= ~QStyle::State_Active;   // a selection looks inactive without focus
  item.font = font();
  item.widget = this;
  item.locale = locale();
  item.features = QStyleOptionViewItem::HasDisplay;
  item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  item.decorationPosition = QStyleOptionViewItem::Left;
  item.decorationAlignment = Qt::AlignCenter;
  const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
  item.decorationSize = QSize(icon, icon);
  item.textElideMode = Qt::ElideRight;
  item.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
  for (int row = rowAt(offset + area.top()); row >= 0 && row <= lastRow() && top(row) - offset <= area.bottom(); ++row) {
    QStyleOptionViewItem line(item);
    line.rect = visualRect(row);
    if (row == selected) line.state |= QStyle::State_Selected;
    if (row == current && hasFocus()) line.state |= QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_ItemViewItem, &line, &painter, this);
    const QRect textArea = line.rect.adjusted(margin, 1, -margin, -1);
    ++laidOut_;
    QTextLayout layout(shownText(text(row)), font());
    layOutWrapped(layout, std::max(1, textArea.width()));
    painter.setPen(line.palette.color(group, row == selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(&painter, textArea.topLeft());
  }
}

void LogLineList::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  if (viewport()->width() != measuredWidth_) remeasure();
}

void LogLineList::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) remeasure();
}

void LogLineList::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    const int row = selectedRow() >= 0 ? selectedRow() : currentRow();
    if (row >= 0) QApplication::clipboard()->setText(text(row));
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_End && goToTheNewestLineThatCame()) {
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace hvx::desk
