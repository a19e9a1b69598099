#include "tests/support/webview_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include <fstream>

#include "desk/pages/web_engine_setup.h"
#include "desk/pages/web_page_view.h"

namespace hvx::testsupport {
namespace {

class WebEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    desk::configureWebEngine();   // the program's own engine set-up
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "halvex_webview_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }

 private:
  QApplication* app_ = nullptr;   // lives until the process ends, as the web engine expects
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

}  // namespace

bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

QString evaluate(desk::WebPageView& view, const QString& script) {
  QString result;
  bool done = false;
  view.page()->runJavaScript(script, [&](const QVariant& value) {
    result = value.toString();
    done = true;
  });
  waitFor([&] { return done; }, 10000);
  return result;
}

}  // namespace hvx::testsupport
