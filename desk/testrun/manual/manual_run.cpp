#include "desk/testrun/manual/manual_run.h"

#include "desk/main/bas_tools.h"
#include "runtime/error.h"

namespace hvx::desk {

void ManualRun::run(QWidget* owner, const std::function<void(hvxtest::CTestMain&)>& queue, const char* module,
                    const char* procedure) {
  mvaroMainTest_.reset();
  try {
    mvaroMainTest_ = services_.makeEngine ? services_.makeEngine() : hvxtest::CTestMain::Create();
    if (!mvaroMainTest_) throw RuntimeError(91, "Object variable or With block variable not set");
    queue(*mvaroMainTest_);
  } catch (...) {
    const ErrorInfo error = currentErrorInfo();
    std::string title;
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
