#pragma once
// The test window's part of a run: what every starter does once it has queued its tests on a
// fresh engine. The window is created, the engine's events are forwarded to it, it is shown
// modally and runs the tests; its HTML test log is handed back after it has closed.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/test_engine.h"
#include "testlib/engine/test_main.h"

namespace hvx::desk {

struct TestRunOptions {
  frmTest::Options window;
  // The main window's runs also write the engine's comments to the session log; the manual
  // test windows and the batch window do not.
  bool forwardLogComment = false;
};

// How a starter shows its run's window (tests put a scripted one in its place): returns the
// window's HTML log once it has closed.
using EngineRunWindow = std::function<std::string(QWidget* owner, const std::shared_ptr<hvxtest::CTestMain>& engine,
                                                  const TestRunOptions& options)>;

// Returns the window's mvarstrLog2HTML once the modal window has closed ("" when it was closed
// before the run began). The window is never destroyed while the run is on the stack: it is
// deleted later (deleteLater), after the modal loop has returned.
std::string RunTestWindow(QWidget* owner, const std::shared_ptr<ITestEngine>& engine,
                          const TestRunOptions& options = {});
std::string RunTestWindow(QWidget* owner, const std::shared_ptr<hvxtest::CTestMain>& engine,
                          const TestRunOptions& options = {});

}  // namespace hvx::desk
