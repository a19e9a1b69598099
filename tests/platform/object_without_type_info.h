#pragma once
// A QObject of a class built without C++ type information, as the web engine's own items are.
#include <QObject>

namespace hvx::platform::qt::testing {

// Made a child of `owner`, which deletes it; every event it gets adds one to `seen`.
QObject* newObjectWithoutTypeInfo(QObject* owner, int* seen);

}  // namespace hvx::platform::qt::testing
