#include "platform/qt/qt_message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace hvx::platform::qt {
namespace {

void waitHandling(int32_t milliseconds, QEventLoop::ProcessEventsFlags events) {
  if (milliseconds <= 0) return;
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  if (QCoreApplication::instance() == nullptr) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  // A nested loop may be left early (a quit() meant for it, a coarse timer); go on until the
  // deadline has truly passed.
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) break;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(left.count()));
    loop.exec(events);
  }
}

}  // namespace

void QtMessagePump::processEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::wait(int32_t milliseconds) { waitHandling(milliseconds, QEventLoop::AllEvents); }

// Qt marks window-system input and close requests as the user's input; with this flag they wait
// in the window system's queue, in order, for the next loop that takes them.
void QtMessagePump::waitHoldingInput(int32_t milliseconds) {
  waitHandling(milliseconds, QEventLoop::ExcludeUserInputEvents);
}

}  // namespace hvx::platform::qt
