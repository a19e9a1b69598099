#pragma once
// A handler of accessibility updates that stands in front of the toolkit's dispatch, as several do
// (each sees an update before the platform's bridge tells it): where it hands each update on.
#include <QAccessible>

namespace hvx::platform::qt {

// Hands `event` on from the handler `self`: to `previous`, the handler that stood in front before
// `self` was put there, or, where none did, to the toolkit's own dispatch, which reaches the
// platform's bridge (with `self` put back in front afterwards).
void handOnUpdate(QAccessibleEvent* event, QAccessible::UpdateHandler previous, QAccessible::UpdateHandler self);

}  // namespace hvx::platform::qt
