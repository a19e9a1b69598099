/*
 * Makes a tree open items on a click or on Return: the itemClicked signal handles clicks, and an
 * event filter owned by the tree catches the keys, with both calling the same function.
 */
#include "desk/main/tree_keys.h"

#include <QKeyEvent>
#include <QTreeWidget>

namespace hvx::desk {
namespace {

class ReturnOpensItem : public QObject {
 public:
  ReturnOpensItem(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> open)
      : QObject(tree), tree_(tree), open_(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != tree_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so that modifier alone is let through; Shift or Ctrl
    // with Return passes on to the tree.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    // The tree itself would only pass Return on to the window; nothing else should see it.
    if (!key->isAutoRepeat())
      if (QTreeWidgetItem* item = tree_->currentItem()) open_(item);
    return true;
  }

 private:
  QTreeWidget* tree_;
  std::function<void(QTreeWidgetItem*)> open_;
};

}  // namespace

void openTreeItemsByClickAndReturn(QTreeWidget* tree, std::function<void(QTreeWidgetItem*)> open) {
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [open](QTreeWidgetItem* item, int) {
    if (item != nullptr) open(item);
  });
  // The filter is parented to the tree, so it is deleted when the tree is.
  tree->installEventFilter(new ReturnOpensItem(tree, std::move(open)));
}

}  // namespace hvx::desk
