#pragma once
#include "runtime/clock.h"

// A clock that reads whatever the test set, installed for the life of the object.
class FixedClock : public hvx::IClock {
 public:
  explicit FixedClock(hvx::DateTime now) : now_(now) { hvx::setClock(this); }
  ~FixedClock() override { hvx::setClock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void set(hvx::DateTime now) { now_ = now; }
  hvx::DateTime now() const override { return now_; }
  std::chrono::steady_clock::time_point steadyNow() const override { return {}; }

 private:
  hvx::DateTime now_;
};
