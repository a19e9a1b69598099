// One widget application for the whole test program, on the offscreen platform. A test program
// that needs one lists this file among its sources.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "halvex_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const g_application = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
