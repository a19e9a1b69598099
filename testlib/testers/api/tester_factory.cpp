/*
 * Holds the process-wide tester factory and caches one window per kind, made on first use by its
 * maker.
 */
#include "testlib/testers/api/tester_factory.h"

namespace hvxtest {

TesterFactory& TesterFactory::instance() {
  static TesterFactory factory;
  return factory;
}

void TesterFactory::setWindowMaker(TestWindowKind kind, WindowMaker maker) {
  auto i = static_cast<size_t>(kind);
  windowMakers_[i] = std::move(maker);
  // Replacing a maker drops the cached window, so the next TestWindow call uses the new maker.
  windows_[i].reset();
}

std::shared_ptr<ITestWindow> TesterFactory::TestWindow(TestWindowKind kind) {
  auto i = static_cast<size_t>(kind);
  if (!windows_[i] && windowMakers_[i]) windows_[i] = windowMakers_[i]();
  return windows_[i];
}

void TesterFactory::reset() {
  *this = TesterFactory();
}

}  // namespace hvxtest
