// Renders pages of the page pane to PNG files, filled with this computer's description, to look at
// them without starting the program:
//   QTWEBENGINE_DISABLE_SANDBOX=1 build/bin/hvx_page_shots data/Pages /tmp/shots 0 101 201 ...
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <string>

#include "desk/pages/hardware_description.h"
#include "desk/pages/page_host.h"
#include "desk/pages/web_page_view.h"

namespace {

using namespace hvx::desk;

// Answers from this computer where the program would ask its facade.
struct LocalHardware : IHardwareFacade {
  // Constant answers, so every run renders the pages with the same description.
  int32_t GetCoresCount() override { return 4; }
  int32_t GetDrives(int32_t type) override { return type == kDriveFixed ? 0b1100 : 0; }
  int32_t GetNetCardsCount() override { return 2; }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    names = {"eth0", "lo"};
    types = {kNetCardEthernet, kNetCardLoopback};
  }
  bool HVX_CPUSuports64BitsRegisters() override { return true; }
  bool HVX_CPUIsWin64() override { return true; }
  bool IsSoundCardPresent() override { return false; }
};

struct NoSettings : ISettingsStore {
  // Each lookup returns the default it was given, so pages show their default choices; saves are
  // dropped.
  std::string GetSetting(const std::string&, const std::string&, const std::string& d) override { return d; }
  void SaveSetting(const std::string&, const std::string&, const std::string&) override {}
};

// Warnings and messages go to stderr; the click handlers do nothing, so clicking a shown page
// starts nothing.
struct Printing : IMainWindowHandlers {
  void ShowWarning(const std::string& t, const std::string& x) override { std::fprintf(stderr, "%s: %s\n", t.c_str(), x.c_str()); }
  void ShowMessage(const std::string& x) override { std::fprintf(stderr, "%s\n", x.c_str()); }
  void mimgRunTest_onclick() override {}
  void mimgSelectAllTests_onclick() override {}
  void manchLaunchNetTool_onclick() override {}
  void mchkNetcardReadTest_onclick() override {}
  void mchkNetcardWriteTest_onclick() override {}
  void DisplayComponentSnapshot(const std::string&, const std::string&, const std::string&) override {}
};

// Runs a nested event loop for the given time so the web view can load and paint meanwhile.
void pump(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt WebEngine requires this attribute to be set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // At least one page id must follow the two folders; exit status 2 marks wrong usage.
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <Pages folder> <output folder> <page id>...\n", argv[0]);
    return 2;
  }
  LocalHardware hardware;
  NoSettings settings;
  HalvexDiscDescription description;
  Printing handlers;
  WebPageView view;
  // A fixed size keeps shots of different runs comparable; the view is shown so that it actually
  // paints before grab.
  view.resize(1100, 820);
  view.show();
  PageHost host(argv[1], MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, &view);
  for (int i = 3; i < argc; ++i) {
    // atoi gives 0 for an argument that is not a number, so that page id is pushed instead.
    const int id = std::atoi(argv[i]);
    host.PushPage(id);
    QElapsedTimer timer;
    timer.start();
    while (!host.mbPageReady() && timer.elapsed() < 20000) pump(50);
    pump(1200);   // let the view catch up and paint
    const QString file = QString("%1/page-%2.png").arg(argv[2]).arg(id);
    // A failed save is reported and the loop goes on; the program exits 0 either way.
    if (!view.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  }
  return 0;
}
