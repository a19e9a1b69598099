// One widget application for the whole test program, on the offscreen platform, with the
// program's own Qt seams (message pump, user interface, screen, media player) installed. A test
// program that needs them lists this file among its sources.
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

#include "platform/qt/qt_seams.h"

namespace {

class QtSeamsApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "halvex_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    hvx::platform::qt::installQtSeams();
  }
  void TearDown() override {
    hvx::platform::qt::removeQtSeams();
    app_.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const g_application = ::testing::AddGlobalTestEnvironment(new QtSeamsApplication);

}  // namespace
