// HalvexDesk: start-up of the desktop program.
#include <QApplication>

#include "desk/main/data_folder_lock.h"
#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/pages/web_engine_setup.h"
#include "platform/file_size_signal.h"
#include "platform/paths.h"
#include "platform/qt/active_window_keeper.h"
#include "platform/qt/control_after_document.h"
#include "platform/qt/focus_after_close.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/qt_seams.h"
#include "platform/qt/radio_group_tab_stop.h"
#include "platform/qt/toolkit_buses.h"

int main(int argc, char** argv) {
  hvx::platform::failWritesPastTheFileSizeLimit();
  hvx::desk::configureWebEngine();   // before the engine reads its switches
  QApplication app(argc, argv);
  hvx::platform::qt::boundToolkitBuses();   // before the first window: a bus that does not answer holds none
  QApplication::setApplicationName(QString::fromUtf8(hvx::desk::kApplicationTitle));
  QApplication::setOrganizationName(QString::fromUtf8(hvx::desk::kSettingsOrganisation));
  hvx::platform::qt::installQtSeams();
  hvx::platform::qt::useProgramFocusMark();
  hvx::platform::qt::keepActiveWindowAcrossPopups(app);
  hvx::platform::qt::tellFocusAfterWindowsClose(app);
  hvx::platform::qt::tellControlsAfterTheirDocument();
  hvx::platform::qt::makeRadioGroupsOneTabStop(app);
  // Before anything in the data folder is touched: a second program on it ends here.
  hvx::desk::DataFolderLock dataFolder;
  if (!hvx::desk::claimDataFolder(hvx::platform::userDataFolder(), dataFolder)) {
    hvx::platform::qt::removeQtSeams();
    return 1;
  }
  int result = 0;
  {
    hvx::desk::IniSettingsStore settings;
    hvx::desk::DeskApplication::Options options;
    options.programFolder = hvx::platform::executableFolder();
    options.settings = &settings;
    options.dataFolderHeld = dataFolder.state() == hvx::desk::DataFolderLock::State::kHeld;
    hvx::desk::DeskApplication desk(options);
    hvx::desk::Main(desk);
    result = QApplication::exec();
  }
  hvx::platform::qt::removeQtSeams();
  return result;
}
