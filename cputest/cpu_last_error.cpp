#include "cputest/cpu_last_error.h"

#include <atomic>

#include "cputest/library_lock.h"

namespace hvx::cpu {
namespace {

// Made when the library is loaded, so no first call waits for another thread to make it, and
// never destroyed: a thread may still be inside a call, and record its error, while the
// process exits.
LastErrorRecord& g_record = *new LastErrorRecord;
// Whether the record may hold something to clear: the calls of a passing run read only this.
std::atomic<bool> g_recorded{false};

}  // namespace

LastErrorRecord& cpuLastError() { return g_record; }

void clearCpuLastError() {
  if (!g_recorded.load(std::memory_order_acquire)) return;
  const auto lock = lockLibrary();
  g_record.set(kHvxOk, std::string(), g_record.function());
  g_recorded.store(false, std::memory_order_release);
}

void recordCpuLastError(int32_t code, const char* exportName) {
  const auto lock = lockLibrary();
  g_record.set(code, exportName);
  g_recorded.store(true, std::memory_order_release);
}

int32_t cpuLastErrorCode() {
  const auto lock = lockLibrary();
  return g_record.code();
}

std::string cpuLastErrorDescription() {
  const auto lock = lockLibrary();
  return g_record.description();
}

}  // namespace hvx::cpu
