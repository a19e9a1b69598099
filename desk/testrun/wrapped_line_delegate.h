#pragma once
// Shows each line of a list whole, wrapped to the list's width: between words where it can,
// inside a word (a long path) only where the word alone is wider than the list. The test
// window's lines come from testers and from a tested computer, and some are long; none has to
// be scrolled sideways to be read. The list must lay its items out again when its width
// changes (QListView::Adjust), so the lines follow a scroll bar that comes or goes.
#include <QStyledItemDelegate>

namespace hvx::desk {

class WrappedLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace hvx::desk
