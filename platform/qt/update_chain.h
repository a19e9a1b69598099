#pragma once
// A handler of accessibility updates that stands in front of the toolkit's dispatch, as several do
// (each sees an update before the platform's bridge tells it): where it hands each update on.
#include <QAccessible>

namespace hvx::platform::qt {

// Hands `event` on: to `previous`, the handler that stood in front before the caller was put
// there, or, where none did, to the toolkit's own dispatch, which reaches the platform's bridge.
// Whichever handler stands in front then (the caller, or one put in front of it since) stands
// there again afterwards: the last of the chain never takes the place of those before it.
void handOnUpdate(QAccessibleEvent* event, QAccessible::UpdateHandler previous);

}  // namespace hvx::platform::qt
