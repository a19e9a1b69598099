// One widget application for the whole test program, on the offscreen platform; deleted after
// the last test so that nothing it holds is left behind.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "testlib_windows_test";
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
