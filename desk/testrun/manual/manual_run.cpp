/*
 * Carries out one manual run. The route is chosen once, the last engine is released and a new one
 * is made, and the test is either queued on that engine or added to a filled test request that is
 * then sent. The run window then opens on the engine, with log comments not forwarded. Any failure
 * while queueing shows an error box, and no window opens.
 */
#include "desk/testrun/manual/manual_run.h"

#include "desk/main/bas_tools.h"
#include "runtime/error.h"

namespace hvx::desk {

void ManualRun::run(QWidget* owner, const std::function<void(hvxtest::CTestMain&)>& queue, const char* module,
                    const char* procedure, const SendQueue& sendQueue) {
  // One route for the whole run, taken at the click.
  const bool viaRemote = services_.remote != nullptr && services_.remote->connected();
  if (viaRemote && !sendQueue) {
    // Run here, it would test this computer with the values chosen for the tested one.
    std::string title;
    ShowWarning(title, kNotOnTestedComputer);
    return;
  }
  // Released before creation, so a failed run leaves no engine from the previous run behind.
  mvaroMainTest_.reset();
  try {
    mvaroMainTest_ = services_.makeEngine ? services_.makeEngine() : hvxtest::CTestMain::Create();
    if (!mvaroMainTest_) throw RuntimeError(91, "Object variable or With block variable not set");
    if (viaRemote) {
      std::unique_ptr<IRemoteTestRequest> request = services_.remote->newTestRequest();
      if (!request) throw RuntimeError(91, "Object variable or With block variable not set");
      sendQueue(*request);
      SendTestRequest(*services_.remote, *request);
    } else {
      queue(*mvaroMainTest_);
    }
  } catch (...) {
    const ErrorInfo error = currentErrorInfo();
    std::string title;
    // The caught error's number and description are shown under the module and procedure names the
    // caller passed.
    ShowErrorMessage(title, module, procedure, error.description, error.number);
    return;
  }
  TestRunOptions options = services_.runOptions;
  options.forwardLogComment = false;
  if (services_.runWindow)
    services_.runWindow(owner, mvaroMainTest_, options);
  else
    RunTestWindow(owner, mvaroMainTest_, options);
}

}  // namespace hvx::desk
