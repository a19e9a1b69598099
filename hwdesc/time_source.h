#pragma once
#include <cstdint>
#include <optional>

namespace hvx::hwdesc {

// The clocks the processor speed measurement reads, behind an interface so fixture
// machines can run it without waiting and with a known time-stamp rate.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // The full 64-bit time-stamp counter.
  virtual uint64_t timestampCounter() = 0;
  // A monotonic clock in microseconds; nullopt when it cannot be read.
  virtual std::optional<int64_t> monotonicMicros() = 0;
  // A millisecond tick for the busy-wait method.
  virtual int64_t tickMillis() = 0;
  virtual void sleepMillis(int milliseconds) = 0;
  // Raise the calling thread's scheduling priority for a measurement and put it back after.
  virtual void raisePriority() = 0;
  virtual void restorePriority() = 0;
};

class LiveTimeSource final : public TimeSource {
 public:
  uint64_t timestampCounter() override;
  std::optional<int64_t> monotonicMicros() override;
  int64_t tickMillis() override;
  void sleepMillis(int milliseconds) override;
  void raisePriority() override;
  void restorePriority() override;

 private:
  std::optional<int> savedNice_;
};

}  // namespace hvx::hwdesc
