/*
 * Serves one pseudo-random sequence to every module from the generator in the shared state,
 * holding its mutex for each draw and reseed; randomizeFromTimer and randomInRange build on
 * randomize and rnd.
 */
#include "runtime/random.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "runtime/numeric.h"
#include "runtime/shared_state.h"

namespace hvx {
float rnd() {
  detail::SharedState& s = detail::sharedState();
  std::lock_guard lock(s.randomMutex);
  // 24 random bits fill a float's mantissa exactly, so the value is always below 1.
  return static_cast<float>(s.randomEngine() >> 8) * (1.0f / 16777216.0f);
}

void randomize(uint32_t seed) {
  detail::SharedState& s = detail::sharedState();
  std::lock_guard lock(s.randomMutex);
  s.randomEngine.seed(seed);
}

void randomizeFromTimer() {
  auto ticks = std::chrono::system_clock::now().time_since_epoch().count() ^
               std::chrono::steady_clock::now().time_since_epoch().count();
  randomize(static_cast<uint32_t>(ticks ^ (ticks >> 32)));
}

int32_t randomInRange(int32_t low, int32_t high) {
  // For 1..6 the span is 6, so r = 0.99 gives floor(5.94 + 1) = 6 and r = 0 gives 1.
  int32_t span = add32(sub32(high, low), 1);
  return static_cast<int32_t>(std::floor(static_cast<double>(rnd()) * span + low));
}

}  // namespace hvx
