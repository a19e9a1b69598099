// Keyboard and mouse tests: their builders, and the test windows ExecuteTests shows for them.
#include "testlib/engine/engine_support.h"
#include "testlib/engine/test_main.h"

namespace hvxtest {

namespace {

// A window's verdict: only a completed test (1) passes; a cancelled window (2) or one that
// closed without a verdict counts as aborted.
constexpr int32_t kFormCompleted = 1;
constexpr int32_t kFormNoVerdict = 0;

EnumTestResult ResultOfForm(int32_t formResult) {
  return formResult == kFormCompleted ? TESTRES_OK : TESTRES_ABORTED;
}

}  // namespace

void CTestMain::AddKeyboardTest() {
  auto test = engine::NewTest(1, "Keyboard", CT_KEYBOARD);
  test->Name("Keyboard Test - Keys");
  queue().Add(test);
}

void CTestMain::AddMouseTest(int32_t lngTestCode) {
  auto test = engine::NewTest(lngTestCode, "Mouse", CT_Mouse);
  switch (lngTestCode) {
    case 1: test->Name("Mouse Test - Movement"); break;
    case 2: test->Name("Mouse Test - Clicks"); break;
    case 4: test->Name("Mouse Test - Drag and Drop"); break;
    default: break;
  }
  queue().Add(test);
}

// Shows one shared test window modally and returns its verdict. The verdict is cleared before
// every show, so a window closed without one never repeats an earlier verdict. A window the
// library cannot make is a run-time error of ExecuteTests.
static int32_t ShowTestWindow(TesterFactory& factory, hvx::platform::IUi& ui, TestWindowKind kind,
                              const char* windowName) {
  std::shared_ptr<ITestWindow> window = factory.TestWindow(kind);
  if (!window) engine::ThrowNoTester(windowName);
  window->FormResult(kFormNoVerdict);
  ui.showModal(*window);
  return window->FormResult();
}

void CTestMain::RunKeyboardTest(CTest& t) {
  RaiseTestStatusInformation(t.Name(), "N/A", "", 100);
  const int32_t formResult = ShowTestWindow(testers(), userInterface(), TestWindowKind::Keyboard, "frmKeyboard");
  RaiseTestsOverallProgress(100);
  const EnumTestResult result = ResultOfForm(formResult);
  t.result(result);
  RaiseTestCompletion(t.Name(), result);
  if (formResult == kFormCompleted) RaiseTestStatusInformation("", "", "", 100);
}

void CTestMain::RunMouseTest(CTest& t) {
  RaiseTestStatusInformation(t.Name(), "N/A", "", 100);
  // A code that names no window runs no test, so it cannot pass.
  EnumTestResult result = TESTRES_ERROR;
  switch (t.Code()) {
    case 1:
      result = ResultOfForm(
          ShowTestWindow(testers(), userInterface(), TestWindowKind::MouseMovement, "frmMouseMovementTest"));
      break;
    case 2:
      result =
          ResultOfForm(ShowTestWindow(testers(), userInterface(), TestWindowKind::MouseClicks, "frmMouseClicksTest"));
      break;
    case 4:
      result = ResultOfForm(
          ShowTestWindow(testers(), userInterface(), TestWindowKind::MouseDragDrop, "frmMouseDragDropTest"));
      break;
    default: break;
  }
  t.result(result);
  if (result == TESTRES_OK) RaiseTestStatusInformation("", "", "", 100);
  RaiseTestCompletion(t.Name(), result);
  RaiseTestsOverallProgress(OverallProgress());
}

}  // namespace hvxtest
