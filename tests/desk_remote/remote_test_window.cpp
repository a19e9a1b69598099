#include "tests/desk_remote/remote_test_window.h"

#include <QTimer>

#include <memory>

namespace hvx::desk::remote::testing {

std::vector<std::string> runRemoteTestWindow(QWidget* owner, const TestRunOptions& options,
                                             const std::function<void(frmTest&)>& during) {
  std::vector<std::string> lines;
  bool acted = false;
  // Polls the window: acts on it once its run has begun, keeps its lines once the run has
  // ended and closes it.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    frmTest* w = gfrmTest();
    if (!w) return;
    if (w->runState() == frmTest::RunState::kEnded) {
      poll.stop();
      lines = w->lines();
      w->imgAbort_Click();   // the button reads Close once the run is over
    } else if (during && !acted && w->runState() != frmTest::RunState::kWaiting) {
      acted = true;
      during(*w);
    }
  });
  poll.start();
  RunTestWindow(owner, std::shared_ptr<ITestEngine>(), options);
  return lines;
}

}  // namespace hvx::desk::remote::testing
