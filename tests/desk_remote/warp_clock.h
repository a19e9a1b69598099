#pragma once
// Steady time whose speed a remote test sets: real time while links are made and exchanges
// must succeed, fifty times faster while a wait is meant to run out (a ten-second wait then
// takes a fifth of a second), stopped while a wait must end by something other than its
// time-out, or slower, so that a wait the product keeps to a fixed time lasts longer on a
// machine too loaded to end the exchange within it.
#include <chrono>
#include <functional>

#include "runtime/clock.h"

namespace hvx::desk::remote::testing {

class WarpClock : public IClock {
 public:
  DateTime now() const override { return {}; }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return fakeAtOrigin_ + (std::chrono::steady_clock::now() - origin_) * speed_ / slower_;
  }
  // Times the real time from now on; 0 stops the clock where it is. With `slower`, the clock
  // runs that many times slower on top.
  void setSpeed(int speed, int slower = 1) {
    fakeAtOrigin_ = steadyNow();
    origin_ = std::chrono::steady_clock::now();
    speed_ = speed;
    slower_ = slower < 1 ? 1 : slower;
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
  int slower_ = 1;
};

}  // namespace hvx::desk::remote::testing
