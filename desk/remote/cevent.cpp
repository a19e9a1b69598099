/*
 * Lets the single user-interface thread wait for one awaited (type, sub-type) pair while events
 * keep running. WaitForEvent records the pair, then runs 100 ms passes, through the injected pause
 * or a nested QEventLoop, until a signal, an abort or the time-out. SetEvent and Abort set a flag
 * and quit the current loop early. ResetEvent clears the pair, which is what makes waiting()
 * false.
 */
#include "desk/remote/cevent.h"

#include <QEventLoop>
#include <QTimer>

namespace hvx::desk::remote {

CEvent::CEvent(const IClock* clock, Pause pause) : clock_(clock), pause_(std::move(pause)) { ResetEvent(); }

void CEvent::ResetEvent() {
  type_ = -1;
  subType_ = -1;
  signalled_ = false;
  aborted_ = false;
}

bool CEvent::SetEvent(int32_t lMsgType, int32_t lMsgSubType) {
  if (!awaits(lMsgType, lMsgSubType)) return false;
  signalled_ = true;
  wake();
  return true;
}

void CEvent::Abort() {
  if (!waiting()) return;
  aborted_ = true;
  wake();
}

void CEvent::wake() {
  if (loop_) loop_->quit();
}

bool CEvent::WaitForEvent(int32_t lMsgType, int32_t lMsgSubType, int32_t lTimeout) {
  if (waiting()) return false;
  type_ = lMsgType;
  subType_ = lMsgSubType;
  signalled_ = false;
  aborted_ = false;
  const IClock& source = clock_ ? *clock_ : clock();
  const auto start = source.steadyNow();
  auto elapsedSeconds = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(source.steadyNow() - start).count();
  };
  // Seconds are whole, so a time-out of 10 ends once 10 s have passed; zero or less returns false
  // at once.
  while (elapsedSeconds() < lTimeout && !aborted_ && !signalled_) {
    if (pause_) {
      pause_(100);
    } else {
      QEventLoop loop;
      QEventLoop* outer = loop_;
      loop_ = &loop;
      QTimer::singleShot(100, &loop, &QEventLoop::quit);
      loop.exec();
      // Restores the previous pointer so loop_ never refers to this loop once it is destroyed.
      loop_ = outer;
    }
  }
  // Read before ResetEvent clears the flag.
  const bool result = signalled_;
  ResetEvent();
  return result;
}

}  // namespace hvx::desk::remote
