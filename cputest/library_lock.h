#pragma once
// The library's one lock, for what happens rarely: the first guarded call's install of the
// fault handlers and the last-error record's changes and reads. A test export in the steady
// state takes no lock. A fork waits until the lock is free and the child gets it free, so a
// child never finds it held by a thread the child does not have.
#include <mutex>

namespace hvx::cpu {

std::unique_lock<std::mutex> lockLibrary();

}  // namespace hvx::cpu
