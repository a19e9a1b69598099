#pragma once
// Steady time whose speed a remote test sets: real time while links are made and exchanges
// must succeed, fifty times faster while a wait is meant to run out (a ten-second wait then
// takes a fifth of a second), or stopped while a wait must end by something other than its
// time-out.
#include <chrono>
#include <functional>

#include "runtime/clock.h"

namespace hvx::desk::remote::testing {

class WarpClock : public IClock {
 public:
  DateTime now() const override { return {}; }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return fakeAtOrigin_ + (std::chrono::steady_clock::now() - origin_) * speed_;
  }
  // Times the real time from now on; 0 stops the clock where it is.
  void setSpeed(int speed) {
    fakeAtOrigin_ = steadyNow();
    origin_ = std::chrono::steady_clock::now();
    speed_ = speed;
  }
  // Runs `wait`, which must end by a time-out, on fast time.
  void fastForward(const std::function<void()>& wait) {
    setSpeed(50);
    wait();
    setSpeed(1);
  }

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fakeAtOrigin_ = origin_;
  int speed_ = 1;
};

}  // namespace hvx::desk::remote::testing
