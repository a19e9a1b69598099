/*
 * Finds the first widget inside a container that Tab would reach, and gives it the keyboard,
 * falling back to the container.
 */
#include "desk/tools/first_field.h"

#include <QWidget>

namespace hvx::desk {

QWidget* firstField(QWidget* container) {
  if (container == nullptr) return nullptr;
  QWidget* window = container->window();
  // The focus chain is circular; the walk stops on coming back to the container.
  for (QWidget* w = container->nextInFocusChain(); w != nullptr && w != container; w = w->nextInFocusChain()) {
    if (!container->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled()) return w;
  }
  return nullptr;
}

void focusFirstField(QWidget* container) {
  if (container == nullptr) return;
  QWidget* field = firstField(container);
  (field != nullptr ? field : container)->setFocus(Qt::TabFocusReason);
}

}  // namespace hvx::desk
