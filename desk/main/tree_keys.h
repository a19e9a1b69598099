#pragma once
// Return and Enter on a tree's current item do what a click on that item does, so a keyboard
// user opens what a mouse user opens. Moving through the tree (Up, Down, type-ahead) still only
// moves: a reader's user browses the nodes and chooses one. Space keeps what the tree does with
// it (it is part of a type-ahead search, as in "Hard Drives"), so it opens nothing.
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace hvx::desk {

// Runs `open` for a clicked item and for the current item on Return or Enter (main or keypad,
// without other modifiers; a held key opens once).
void openTreeItemsByClickAndReturn(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> open);

}  // namespace hvx::desk
