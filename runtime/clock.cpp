/*
 * Supplies the process-wide clock. clock() returns a replacement installed in shared state, or
 * else a lazily built SystemClock that reads the real local and steady time.
 */
#include "runtime/clock.h"

#include <ctime>

#include "runtime/shared_state.h"

namespace hvx {
namespace {

class SystemClock final : public IClock {
 public:
  DateTime now() const override {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec};
  }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }
};

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

}  // namespace

IClock& clock() {
  // The acquire load pairs with setClock's release store. The replacement is not owned here, so it
  // must stay alive while installed, until setClock(nullptr) or another call replaces it.
  IClock* replacement = detail::sharedState().clockReplacement.load(std::memory_order_acquire);
  return replacement ? *replacement : systemClock();
}

void setClock(IClock* replacement) {
  detail::sharedState().clockReplacement.store(replacement, std::memory_order_release);
}

}  // namespace hvx
