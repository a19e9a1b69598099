// The whole program with its web view, offscreen: it starts, the Computer page shows this
// machine's processor, a click on a test page's check box reaches the page document, and once
// its pages are up a fault inside a processor-library call is still that call's fatal error.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/pages/test_page_controls.h"
#include "desk/pages/web_page_view.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "tests/support/cpu_brand.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::cpuBrandString;
using hvx::testsupport::waitFor;

// The program as its main() starts it, with this build's libraries and no start-up wizard.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* library : {"HalvexDisc", "HalvexNICTest", "HalvexCPU"})
      NativeLibrary::overridePath(library, bin_ + "/lib" + library + ".so");
    settings_.SaveSetting("Settings", "StartupWizard", "0");
  }
  void TearDown() override {
    if (window_) window_->close();
    NativeLibrary::clearOverrides();
  }

  // Starts the program and waits for its main window's first page; false when that never came.
  bool start() {
    DeskApplication::Options options;
    options.programFolder = bin_;   // the program folder with its Pages
    options.settings = &settings_;
    options.webView = true;
    desk_.emplace(options);
    Main(*desk_);
    window_ = desk_->mainWindow();
    view_ = window_ ? qobject_cast<WebPageView*>(window_->browserWidget()) : nullptr;
    return view_ && waitFor([&] { return window_->pageHost().mbPageReady(); });
  }

  // The CPU button: the processor test page.
  void openProcessorPage() {
    for (QAction* action : window_->toolbar(Toolbar::kComponents)->actions())
      if (action->objectName() == "CPU") action->trigger();
  }

  const std::string bin_ = std::getenv("HVX_BIN_DIR");
  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  std::optional<DeskApplication> desk_;
  frmMain* window_ = nullptr;
  WebPageView* view_ = nullptr;
};

TEST_F(Program, StartsOnTheComputerPageAndTestPageClicksReachTheDocument) {
  ASSERT_TRUE(start());
  EXPECT_EQ(window_->windowTitle(), "Halvex Pro With Quorvane (local mode)");
  EXPECT_EQ(window_->pageHost().mlngPageID(), 0);
  // The page shows the processor's own brand string, which a virtual machine's
  // /proc/cpuinfo may name differently.
  const std::string model = cpuBrandString();
  if (!model.empty()) {
    EXPECT_TRUE(waitFor([&] {
      return evaluate(*view_, "document.body ? document.body.innerText : ''").contains(QString::fromStdString(model));
    })) << model;
  }

  // The processor test page's bridge reports when it is connected.
  bool bridge = false;
  QObject::connect(view_, &WebPageView::bridgeReady, [&bridge] { bridge = true; });
  openProcessorPage();
  ASSERT_TRUE(waitFor([&] {
    return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady() && bridge;
  }));
  const std::string boxId = TestBoxIDs(TestPageKind::kProcessor).front();
  Element box = window_->pageHost().document()->getElementById(boxId);
  ASSERT_TRUE(box.valid()) << boxId;
  const bool before = box.checked();
  evaluate(*view_, QStringLiteral("document.getElementById('%1').click(); 'clicked'").arg(QString::fromStdString(boxId)));
  EXPECT_TRUE(waitFor([&] { return box.checked() != before; }, 10000)) << boxId;
}

// The processor library's fault handlers go in at its first call and must stay for the
// program's whole life; the web engine starts, launches its page process and loads pages after
// them. Made before the program starts, the first call puts the handlers in place ahead of all
// of that; once the main window and its pages are up, a string test handed an unreadable string
// still answers 0 with the fatal error, and the program lives on.
TEST_F(Program, AFaultInsideAProcessorCallOnceThePagesAreUpIsThatCallsFatalError) {
  // Through the program's own binding, as its processor tester calls the library.
  const NativeFunction<int32_t(const char*, const char*, int32_t)> stringOps("HalvexCPU", "HVX_CPUTestStringOps");
  const NativeFunction<int32_t()> lastErrorCode("HalvexCPU", "HVX_CPUGetLastErrorCode");
  const NativeFunction<char*()> lastErrorDescription("HalvexCPU", "HVX_CPUGetLastErrorDescription");
  ASSERT_EQ(stringOps("abc", "abd", 0x1F), 1);   // the first call: the library's handlers go in
  ASSERT_TRUE(start());
  openProcessorPage();
  ASSERT_TRUE(waitFor([&] { return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady(); }));

  const char* const unreadable = reinterpret_cast<const char*>(16);   // below every mapping
  EXPECT_EQ(stringOps(unreadable, "abc", 1), 0);
  EXPECT_EQ(lastErrorCode(), 0x20000001);
  char* description = lastErrorDescription();
  EXPECT_STREQ(description, "Fatal HVX error");
  std::free(description);
  // The program lives on: its next call passes and its page still answers.
  EXPECT_EQ(stringOps("abc", "abd", 0x1F), 1);
  EXPECT_EQ(evaluate(*view_, "1 + 1"), "2");
}

// A menu command that opens a page puts the keyboard into that page, on its heading, wherever
// the focus was (here the component tree beside it), so a reader hears the page that opened; the
// first Tab from there reaches the page's first control.
TEST_F(Program, AMenuCommandThatOpensAPagePutsTheFocusInIt) {
  ASSERT_TRUE(start());
  window_->activateWindow();
  ASSERT_TRUE(waitFor([&] { return window_->isActiveWindow(); }));
  window_->treeView()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return window_->treeView()->hasFocus(); }));

  bool bridge = false;
  QObject::connect(view_, &WebPageView::bridgeReady, [&bridge] { bridge = true; });
  QAction* selectTests = window_->menuItem("mnuTestsProcessor(1)");
  ASSERT_NE(selectTests, nullptr);
  selectTests->trigger();
  ASSERT_TRUE(waitFor([&] {
    return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady() && bridge;
  }));
  auto pageFocus = [&] {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != view_ && focused != view_->focusProxy())) return QStringLiteral("(outside)");
    return evaluate(*view_, "document.activeElement.id");
  };
  EXPECT_TRUE(waitFor([&] { return pageFocus() == "tdTitleText"; }, 10000)) << pageFocus().toStdString();
  EXPECT_FALSE(window_->treeView()->hasFocus());

  QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &up);
  EXPECT_TRUE(waitFor([&] { return pageFocus() == "hdPrint"; }, 10000)) << pageFocus().toStdString();
}

}  // namespace
}  // namespace hvx::desk
