// The whole program with its web view, offscreen: it starts, the Computer page shows this
// machine's processor, and a click on a test page's check box reaches the page document.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/pages/test_page_controls.h"
#include "desk/pages/web_page_view.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::processorModelName;
using hvx::testsupport::waitFor;

TEST(Program, StartsOnTheComputerPageAndTestPageClicksReachTheDocument) {
  const std::string bin = std::getenv("HVX_BIN_DIR");
  for (const char* library : {"HalvexDisc", "HalvexNICTest", "HalvexCPU"})
    NativeLibrary::overridePath(library, bin + "/lib" + library + ".so");
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  MemorySettingsStore settings;
  settings.SaveSetting("Settings", "StartupWizard", "0");
  DeskApplication::Options options;
  options.programFolder = bin;   // the program folder with its Pages
  options.settings = &settings;
  options.webView = true;
  DeskApplication desk(options);
  Main(desk);

  frmMain* window = desk.mainWindow();
  ASSERT_NE(window, nullptr);
  auto* view = qobject_cast<WebPageView*>(window->browserWidget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(window->windowTitle(), "Halvex Pro With Quorvane (local mode)");
  ASSERT_TRUE(waitFor([&] { return window->pageHost().mbPageReady(); }));
  EXPECT_EQ(window->pageHost().mlngPageID(), 0);
  const std::string model = processorModelName();
  if (!model.empty()) {
    EXPECT_TRUE(waitFor([&] {
      return evaluate(*view, "document.body ? document.body.innerText : ''").contains(QString::fromStdString(model));
    })) << model;
  }

  // The CPU button opens the processor test page; its bridge reports when it is connected.
  bool bridge = false;
  QObject::connect(view, &WebPageView::bridgeReady, [&bridge] { bridge = true; });
  for (QAction* action : window->toolbar(Toolbar::kComponents)->actions())
    if (action->objectName() == "CPU") action->trigger();
  ASSERT_TRUE(waitFor([&] {
    return window->pageHost().mlngPageID() == 201 && window->pageHost().mbPageReady() && bridge;
  }));
  const std::string boxId = TestBoxIDs(TestPageKind::kProcessor).front();
  Element box = window->pageHost().document()->getElementById(boxId);
  ASSERT_TRUE(box.valid()) << boxId;
  const bool before = box.checked();
  evaluate(*view, QStringLiteral("document.getElementById('%1').click(); 'clicked'").arg(QString::fromStdString(boxId)));
  EXPECT_TRUE(waitFor([&] { return box.checked() != before; }, 10000)) << boxId;
  window->close();
  NativeLibrary::clearOverrides();
}

}  // namespace
}  // namespace hvx::desk
