#pragma once
// The program's start-up steps and the objects that live for the whole run.
#include <QPointer>
#include <memory>
#include <string>

#include "desk/main/frm_main.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/startup.h"
#include "desk/main/tool_launchers.h"
#include "desk/main/tools_remote_link.h"
#include "desk/pages/hardware_description.h"
#include "desk/remote/remote_mode.h"
#include "desk/tools/system_tools.h"

class QSplashScreen;

namespace hvx::desk {

// Process-wide objects set up once by Main.
CHardwareConfiguration* gobjHardwareConfiguration();

class DeskApplication final : public IStartupSteps {
 public:
  struct Options {
    std::string programFolder;          // build/bin
    ISettingsStore* settings = nullptr; // required
    bool webView = true;                // false: a page view that shows nothing
    // False when this program could not lock its data folder: another program may be using the
    // folder unnoticed, so the session log and the hard-disk dump there are left as they are: no
    // new log is started, no run writes to the log there and no dump is written.
    bool dataFolderHeld = true;
  };
  explicit DeskApplication(Options options);
  ~DeskApplication() override;

  frmMain* mainWindow() const { return frmMain_.get(); }
  SystemTools& systemTools() { return *tools_; }

  // IStartupSteps
  void deleteHddXmlFile() override;
  void loadSettings() override;
  void showSplash() override;
  void createHardwareConfiguration() override;
  void waitOneSecond() override;
  void createRemoteObjects() override;
  void recreateSessionLog() override;
  void createWindows() override;
  void loadMainWindow() override;
  void unloadSplash() override;
  void showMainWindow() override;
  std::string startupWizardSetting() override;
  std::string startupTipsSetting() override;
  bool showWizardPage(int index) override;
  void showTipOfTheDay() override;

 private:
  Options options_;
  QPointer<QSplashScreen> splash_;
  std::unique_ptr<NoRemoteLink> remote_;
  std::unique_ptr<CHardwareConfiguration> hardware_;
  std::unique_ptr<PagesHardwareFacade> pagesHardware_;
  std::unique_ptr<remote::RemoteMode> remoteMode_;
  std::unique_ptr<ToolsRemoteLink> toolsRemote_;   // the tools' view of remoteMode_
  HalvexDiscDescription description_;
  ProcessStarter starter_;
  std::unique_ptr<frmMain> frmMain_;
  std::unique_ptr<SystemTools> tools_;
};

}  // namespace hvx::desk
