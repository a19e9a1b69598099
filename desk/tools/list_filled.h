#pragma once
// What a reader is told when a list has been filled anew: the list's name and how many lines it
// now holds. A sighted user sees the list fill; the focus is elsewhere (on the button that filled
// it), so nothing the focus tells says it.
#include <QString>

class QListWidget;

namespace hvx::desk {

// "Start Menu list: 2 lines", "Start Menu list: 1 line", "Start Menu list is empty"; the list is
// named by its accessible name.
QString listFilledText(const QListWidget& list);

}  // namespace hvx::desk
