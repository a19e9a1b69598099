#pragma once
// The test window of a remote run in a test, shown and run as a starter does.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/run_test_window.h"

namespace hvx::desk::remote::testing {

// Shows the test window of a remote run (options.window.remote set) and runs it: `during` acts
// on the window once its run has begun. Returns the window's lines once the run has ended; the
// window is then closed.
std::vector<std::string> runRemoteTestWindow(QWidget* owner, const TestRunOptions& options,
                                             const std::function<void(frmTest&)>& during = nullptr);

}  // namespace hvx::desk::remote::testing
