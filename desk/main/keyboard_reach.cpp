/*
 * Works out whether a control is wholly hidden by the sibling widgets stacked above it, and keeps
 * such a control out of the Tab chain through a guard parented to the control. The guard's update
 * must run after each layout of the parent; the event filter only schedules a later move of focus
 * and never consumes an event.
 */
#include "desk/main/keyboard_reach.h"

#include <QEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace hvx::desk {

bool coveredBySiblingsAbove(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (parent == nullptr) return false;
  QRegion shown(widget->geometry());
  // Children later in the parent's list are stacked above the earlier ones.
  const QObjectList& siblings = parent->children();
  // Starts just past the widget's own place in the child list, so only siblings above it subtract;
  // windows and siblings hidden within the parent cover nothing.
  for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(widget)) + 1; i < siblings.size(); ++i) {
    const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
    if (sibling == nullptr || sibling->isWindow() || !sibling->isVisibleTo(parent)) continue;
    shown -= sibling->geometry();
  }
  return shown.isEmpty();
}

CoveredControlGuard::CoveredControlGuard(QWidget* control, Qt::FocusPolicy shownPolicy)
    : QObject(control), control_(control), shownPolicy_(shownPolicy) {
  control->installEventFilter(this);
}

void CoveredControlGuard::update() {
  if (!control_) return;
  covered_ = coveredBySiblingsAbove(control_);
  control_->setFocusPolicy(covered_ ? Qt::NoFocus : shownPolicy_);
  if (covered_ && control_->hasFocus()) passFocusOn();
}

bool CoveredControlGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_ && event->type() == QEvent::FocusIn && covered_) {
    // Moved once the focus change that brought it here has ended.
    QTimer::singleShot(0, this, [this] {
      // Checked again because the layout or another focus change may have run before this deferred
      // call.
      if (control_ && covered_ && control_->hasFocus()) passFocusOn();
    });
  }
  return false;
}

void CoveredControlGuard::passFocusOn() {
  for (QWidget* next = control_->nextInFocusChain(); next != nullptr && next != control_; next = next->nextInFocusChain()) {
    // Skips widgets in other windows and the control's own descendants; if the chain comes back
    // round to the control with no usable stop, the focus is cleared instead.
    if (next->window() != control_->window() || control_->isAncestorOf(next)) continue;
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  control_->clearFocus();
}

}  // namespace hvx::desk
