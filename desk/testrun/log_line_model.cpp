/*
 * Keeps the lines in a vector and tells attached views of each change through the model's insert
 * and reset signals, one new row per append.
 */
#include "desk/testrun/log_line_model.h"

namespace hvx::desk {

void LogLineModel::append(const QString& text) {
  const int row = count();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(text);
  endInsertRows();
}

void LogLineModel::clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

int LogLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant LogLineModel::data(const QModelIndex& index, int role) const {
  // An invalid index, a row past the end or any role but display gives an empty value.
  if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole) return {};
  return line(index.row());
}

}  // namespace hvx::desk
