#pragma once
#include <chrono>
#include <cstdint>

namespace hvx {

// Local wall-clock date and time, to the second.
struct DateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  auto operator<=>(const DateTime&) const = default;
};

// The source of "now": the system's by default, a fixed or stepped one in tests.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual DateTime now() const = 0;                          // local time
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
};

// The process-wide clock; setClock(nullptr) returns to the system clock.
IClock& clock();
void setClock(IClock* replacement);

}  // namespace hvx
