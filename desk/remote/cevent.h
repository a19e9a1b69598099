#pragma once
// The wait slot: code on the one user-interface thread sends a request and waits, with the
// window alive, for one awaited (message type, sub-type) pair. One wait at a time; a wait
// started during another is refused at once.
#include <cstdint>
#include <functional>

#include "runtime/clock.h"

class QEventLoop;

namespace hvx::desk::remote {

class CEvent {
 public:
  // One pass of a wait: handle events for about `milliseconds`, returning early when woken.
  using Pause = std::function<void(int milliseconds)>;
  // A time-out meaning "no limit".
  static constexpr int32_t kNoLimit = 2147483647;

  // Null clock: the process-wide one (its steady time); null pause: a QEventLoop that runs
  // for 100 ms or until SetEvent/Abort wakes it.
  explicit CEvent(const IClock* clock = nullptr, Pause pause = nullptr);
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  bool Aborted() const { return aborted_; }
  // True and signalled when the pair is the awaited one; otherwise nothing changes.
  bool SetEvent(int32_t lMsgType, int32_t lMsgSubType);
  void ResetEvent();
  // True only when the awaited pair was signalled within lTimeout seconds (whole seconds of
  // the steady clock); false on time-out, Abort, or while another wait is pending.
  bool WaitForEvent(int32_t lMsgType, int32_t lMsgSubType, int32_t lTimeout);
  // Ends a pending wait at its next test with false. With no wait pending it changes nothing,
  // so a stale abort never spoils the next request.
  void Abort();

  bool waiting() const { return type_ != -1 || subType_ != -1; }
  bool awaits(int32_t type, int32_t subType) const { return waiting() && type_ == type && subType_ == subType; }
  int32_t awaitedType() const { return type_; }
  int32_t awaitedSubType() const { return subType_; }

 private:
  void wake();

  const IClock* clock_;
  Pause pause_;
  int32_t type_ = -1;
  int32_t subType_ = -1;
  bool signalled_ = false;
  bool aborted_ = false;
  QEventLoop* loop_ = nullptr;   // the pass in progress, woken early by SetEvent/Abort
};

}  // namespace hvx::desk::remote
