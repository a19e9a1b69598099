#include "desk/testrun/wrapped_line_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace hvx::desk {
namespace {

// The blank the style leaves between an item's edge and its text.
int textMargin(const QWidget* widget) {
  const QStyle* style = widget ? widget->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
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

// The width an item may take: what the view gives it while it lays its items out, else the
// view's visible width.
int itemWidth(const QStyleOptionViewItem& option) {
  if (option.rect.isValid()) return option.rect.width();
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  return view ? view->viewport()->width() : option.rect.width();
}

}  // namespace

QSize WrappedLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const int width = itemWidth(item);
  const int margin = textMargin(item.widget);
  QTextLayout layout(item.text, item.font);
  const int textHeight = qCeil(layOut(layout, std::max(1, width - 2 * margin)));
  return QSize(width, std::max(textHeight, item.fontMetrics.height()) + 2);
}

void WrappedLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const QString text = item.text;
  // The style draws the item's background, selection and focus; the text is drawn here.
  item.text.clear();
  const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
  const int margin = textMargin(item.widget);
  const QRect area = item.rect.adjusted(margin, 1, -margin, -1);
  QTextLayout layout(text, item.font);
  layOut(layout, std::max(1, area.width()));
  painter->save();
  const bool selected = item.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, area.topLeft());
  painter->restore();
}

}  // namespace hvx::desk
