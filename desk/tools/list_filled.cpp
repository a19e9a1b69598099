/*
 * Builds the spoken summary of a refilled list from its accessible name and line count.
 */
#include "desk/tools/list_filled.h"

#include <QListWidget>

namespace hvx::desk {

QString listFilledText(const QListWidget& list) {
  const QString name = list.accessibleName() + QStringLiteral(" list");
  const int lines = list.count();
  if (lines == 0) return name + QStringLiteral(" is empty");
  // Only exactly one line uses the singular.
  return QStringLiteral("%1: %2 %3").arg(name).arg(lines).arg(lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

}  // namespace hvx::desk
