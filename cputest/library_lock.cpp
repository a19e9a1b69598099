#include "cputest/library_lock.h"

#include <pthread.h>

namespace hvx::cpu {
namespace {

std::mutex g_library;

void waitForTheLock() { g_library.lock(); }
void freeTheLock() { g_library.unlock(); }

// Registered at load; the library is never unloaded, so they stay for the process's life.
[[maybe_unused]] const int g_forkHandlers = pthread_atfork(waitForTheLock, freeTheLock, freeTheLock);

}  // namespace

std::unique_lock<std::mutex> lockLibrary() { return std::unique_lock(g_library); }

}  // namespace hvx::cpu
