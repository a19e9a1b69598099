#pragma once
#include "runtime/clock.h"

namespace hvx::testing {

// A clock that always reads the same moment.
class FixedClock : public IClock {
 public:
  explicit FixedClock(DateTime at) : at_(at) {}
  DateTime now() const override { return at_; }
  std::chrono::steady_clock::time_point steadyNow() const override { return {}; }

 private:
  DateTime at_;
};

}  // namespace hvx::testing
