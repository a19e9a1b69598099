#include "tests/support/webview_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include <fstream>
#include <memory>

#include "desk/pages/web_engine_setup.h"
#include "desk/pages/web_page_view.h"

namespace hvx::testsupport {
namespace {

// The one application of the program, made before the first test and deleted after the last,
// as the program's own main() does: deleted, it shuts the web engine down and stops its threads.
// Left to the end of the process, those threads ran on while exit() destroyed static objects, and
// a run could crash after every test had passed.
class WebEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    desk::configureWebEngine();   // the program's own engine set-up
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "halvex_webview_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    // Windows and pages the tests let go of with deleteLater go first: the engine's profile
    // expects its pages gone when the application takes it down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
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

QString focusedElement(QWebEnginePage& page, quint32 world) {
  QString result;
  bool done = false;
  page.runJavaScript(
      "var e = document.activeElement; "
      "e.tagName + (e === document.body ? '' : ' ' + e.innerText.trim().split('\\n')[0].split('\\t')[0])",
      world, [&](const QVariant& value) {
        result = value.toString();
        done = true;
      });
  waitFor([&] { return done; }, 10000);
  return result;
}

void press(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &up);
}

}  // namespace hvx::testsupport
