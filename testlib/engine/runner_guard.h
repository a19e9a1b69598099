#pragma once
// The error trap every runner arms: any error inside the runner is shown as
// "[frmTest.<runner>] Error: <number> - <description>" and the runner returns normally.
#include "runtime/error.h"
#include "testlib/engine/engine_support.h"
#include "testlib/engine/test_main.h"

namespace hvxtest {

template <typename Body>
void CTestMain::RunGuarded(const char* procedure, Body&& body) {
  try {
    body();
  } catch (...) {
    ShowRunnerError(procedure, hvx::currentErrorInfo());
  }
}

template <typename T>
std::shared_ptr<T> CTestMain::Bind(std::shared_ptr<T> tester, const std::shared_ptr<TesterRelay>& relay,
                                   const char* className) {
  if (!tester) engine::ThrowNoTester(className);
  tester->setEventSink(relay);
  HandPauseTo(tester.get());
  return tester;
}

}  // namespace hvxtest
