#pragma once
// The lines of the test window's list, as an item model: row n is the nth line added, its text
// the display text. It only keeps the lines; how they are shown is the list's (log_line_list.h).
#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace hvx::desk {

class LogLineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  void append(const QString& text);
  void clear();
  int count() const { return static_cast<int>(lines_.size()); }
  const QString& line(int row) const { return lines_.at(static_cast<size_t>(row)); }
  // How many lasting indexes of its lines others hold (the selection's current and selected lines;
  // the items given to assistive technology hold none, however many a reader was given): each line
  // added passes over all of them, so what a line costs grows with this.
  int heldIndexes() const { return static_cast<int>(persistentIndexList().size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<QString> lines_;
};

}  // namespace hvx::desk
