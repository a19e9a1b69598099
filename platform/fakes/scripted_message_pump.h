#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/message_pump.h"

namespace hvx::platform::fakes {

// A message pump for tests: every pump (processEvents or wait) counts, and runs what the test
// queued for it, the way a click on Pause reaches a running test through the real pump. Waits
// take no time; they are recorded. The user's input is posted apart (postInput): a wait that
// holds input leaves it queued, in order, for the next pump that lets it through.
class ScriptedMessagePump : public IMessagePump {
 public:
  // Runs at the next pump; everything posted before a pump runs at it, in the order posted.
  void post(std::function<void()> action) { queued_.push_back(std::move(action)); }
  // The user's input (a key, a click, a close request): runs at the next pump that is not a
  // waitHoldingInput, after that pump's other actions.
  void postInput(std::function<void()> action) { input_.push_back(std::move(action)); }
  // Runs at pump number `pump` (the first pump is 1).
  void at(int pump, std::function<void()> action) { scheduled_.emplace(pump, std::move(action)); }
  // Runs at every pump, after the queued and scheduled actions.
  void onEveryPump(std::function<void()> action) { everyPump_ = std::move(action); }
  // Called with the length of each wait (for example to step a fake clock).
  void onWait(std::function<void(int32_t)> handler) { waitHandler_ = std::move(handler); }

  void processEvents() override {
    ++processCount_;
    pump();
  }
  void wait(int32_t milliseconds) override {
    waits_.push_back(milliseconds);
    if (waitHandler_) waitHandler_(milliseconds);
    pump();
  }
  void waitHoldingInput(int32_t milliseconds) override {
    waits_.push_back(milliseconds);
    ++heldWaitCount_;
    if (waitHandler_) waitHandler_(milliseconds);
    pump(false);
  }

  int pumpCount() const { return pumpCount_; }
  int processCount() const { return processCount_; }
  const std::vector<int32_t>& waits() const { return waits_; }
  int heldWaitCount() const { return heldWaitCount_; }   // how many of the waits held input
  bool idle() const { return queued_.empty() && scheduled_.empty() && input_.empty(); }

 private:
  void pump(bool takeInput = true) {
    ++pumpCount_;
    // Actions queued while these run belong to the next pump.
    std::deque<std::function<void()>> due;
    due.swap(queued_);
    auto range = scheduled_.equal_range(pumpCount_);
    for (auto it = range.first; it != range.second; ++it) due.push_back(std::move(it->second));
    scheduled_.erase(range.first, range.second);
    if (takeInput) {
      for (auto& action : input_) due.push_back(std::move(action));
      input_.clear();
    }
    for (auto& action : due) action();
    if (everyPump_) everyPump_();
  }

  std::deque<std::function<void()>> queued_;
  std::deque<std::function<void()>> input_;
  std::multimap<int, std::function<void()>> scheduled_;
  std::function<void()> everyPump_;
  std::function<void(int32_t)> waitHandler_;
  std::vector<int32_t> waits_;
  int pumpCount_ = 0;
  int processCount_ = 0;
  int heldWaitCount_ = 0;
};

// Installs a pump for the life of a scope and puts the previous default back.
class ScopedMessagePump {
 public:
  explicit ScopedMessagePump(IMessagePump& pump) { setMessagePump(&pump); }
  ~ScopedMessagePump() { setMessagePump(nullptr); }
  ScopedMessagePump(const ScopedMessagePump&) = delete;
  ScopedMessagePump& operator=(const ScopedMessagePump&) = delete;
};

}  // namespace hvx::platform::fakes
