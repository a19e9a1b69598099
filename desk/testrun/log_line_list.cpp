#include "desk/testrun/log_line_list.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace hvx::desk {
namespace {

// A line break inside a line is shown as one, within the line, as a list box shows it.
QString shownText(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return shown;
}

// Lays the text out in lines no wider than `width`; the height they take.
qreal layOut(QTextLayout& layout, qreal width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// Lines that come faster than this are drawn together, once per interval.
constexpr int kFrameMs = 40;

}  // namespace

LogLineList::LogLineList(QWidget* parent) : QAbstractScrollArea(parent) {
  paintLater_.setSingleShot(true);
  connect(&paintLater_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The blank the style leaves between a line's edge and its text.
int LogLineList::textMargin() const { return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1; }

int LogLineList::measure(const QString& text) {
  ++laidOut_;
  QTextLayout layout(shownText(text), font());
  const int width = std::max(1, viewport()->width() - 2 * textMargin());
  const int textHeight = qCeil(layOut(layout, width));
  return std::max(textHeight, fontMetrics().height()) + 2;
}

void LogLineList::remeasure() {
  measuredWidth_ = viewport()->width();
  int64_t bottom = 0;
  for (size_t row = 0; row < lines_.size(); ++row) bottoms_[row] = bottom += measure(lines_[row]);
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
  const int wasCurrent = current_;
  const int wasSelected = selected_;
  lines_.push_back(text);
  bottoms_.push_back(contentHeight() + measure(text));
  current_ = count() - 1;
  selected_ = -1;
  updateScrollBar();
  // The lines in view move up as they are (scrollContentsBy); only the lines whose look
  // changed are drawn again.
  scrollToBottom();
  for (const int row : {wasCurrent, wasSelected, current_})
    if (row >= 0) viewport()->update(visualRect(row));
}

void LogLineList::clear() {
  lines_.clear();
  bottoms_.clear();
  current_ = selected_ = -1;
  updateScrollBar();
  viewport()->update();
}

void LogLineList::updateScrollBar() {
  const int page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, static_cast<int>(std::clamp<int64_t>(contentHeight() - page, 0, INT_MAX)));
  bar->setPageStep(page);
  bar->setSingleStep(fontMetrics().height());
}

QRect LogLineList::visualRect(int row) const {
  if (row < 0 || row >= count()) return {};
  const int64_t y = top(row) - verticalScrollBar()->value();
  return QRect(0, static_cast<int>(y), viewport()->width(), static_cast<int>(bottoms_[static_cast<size_t>(row)] - top(row)));
}

void LogLineList::scrollToTop(int row) {
  if (row < 0 || row >= count()) return;
  verticalScrollBar()->setValue(static_cast<int>(std::min<int64_t>(top(row), INT_MAX)));
}

void LogLineList::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

int LogLineList::rowAt(int64_t y) const {
  const auto below = std::upper_bound(bottoms_.begin(), bottoms_.end(), y);
  return below == bottoms_.end() ? -1 : static_cast<int>(below - bottoms_.begin());
}

void LogLineList::paintEvent(QPaintEvent* event) {
  sincePaint_.restart();
  QPainter painter(viewport());
  const int offset = verticalScrollBar()->value();
  const QRect area = event->rect();
  const int margin = textMargin();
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
  for (int row = rowAt(offset + area.top()); row >= 0 && row < count() && top(row) - offset <= area.bottom(); ++row) {
    QStyleOptionViewItem line(item);
    line.rect = visualRect(row);
    if (row == selected_) line.state |= QStyle::State_Selected;
    if (row == current_ && hasFocus()) line.state |= QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_ItemViewItem, &line, &painter, this);
    const QRect textArea = line.rect.adjusted(margin, 1, -margin, -1);
    ++laidOut_;
    QTextLayout layout(shownText(lines_[static_cast<size_t>(row)]), font());
    layOut(layout, std::max(1, textArea.width()));
    painter.setPen(line.palette.color(group, row == selected_ ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(&painter, textArea.topLeft());
  }
}

void LogLineList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (viewport()->width() != measuredWidth_) {
    remeasure();
  } else {
    updateScrollBar();
  }
}

void LogLineList::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) remeasure();
}

void LogLineList::mousePressEvent(QMouseEvent* event) {
  const int row = rowAt(verticalScrollBar()->value() + static_cast<int64_t>(event->position().y()));
  if (row >= 0) {
    current_ = selected_ = row;
    viewport()->update();
  }
  event->accept();
}

void LogLineList::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    if (current_ >= 0) QApplication::clipboard()->setText(text(current_));
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace hvx::desk
