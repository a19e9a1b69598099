// Shows the main window connected to a tested computer and saves a picture of it, for a look
// without clicking through the program. Run by hand under a virtual display:
//   build/bin/HalvexRemoteClient --listen 5101 &
//   QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1280x800x24" \
//       build/bin/hvx_remote_window_shot 5101 /tmp/remote.png
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <string>

#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"
#include "platform/paths.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/qt_seams.h"

namespace {

void pumpFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT PICTURE.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  hvx::platform::qt::installQtSeams();
  hvx::platform::qt::useProgramFocusMark();   // the picture shows the program's look
  int result = 1;
  {
    hvx::desk::MemorySettingsStore settings;
    settings.SaveSetting("Settings", "StartupWizard", "0");
    hvx::desk::DeskApplication::Options options;
    options.programFolder = hvx::platform::executableFolder();
    options.settings = &settings;
    hvx::desk::DeskApplication desk(options);
    hvx::desk::Main(desk);
    auto* window = desk.mainWindow();
    auto& remote = hvx::desk::remote::remoteMode()->gobjRemote();
    remote.SocketRunMode(hvx::desk::remote::kClientMode);
    remote.ServerAddress("127.0.0.1");
    remote.ServerPort(std::stoi(argv[1]));
    window->remoteHooks()->mnuRemoteStart_Click();
    window->pageHost().PushPage(0);
    pumpFor(6000);   // the page is filled and rendered
    if (window->grab().save(QString::fromLocal8Bit(argv[2]))) result = 0;
    std::printf("%s\n", window->windowTitle().toUtf8().constData());
    window->close();
  }
  hvx::platform::qt::removeQtSeams();
  return result;
}
