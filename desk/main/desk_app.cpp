#include "desk/main/desk_app.h"

#include <QApplication>
#include <QSplashScreen>

#include "desk/main/bas_tools.h"
#include "desk/main/global_settings.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/pages/web_page_view.h"
#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/menus/tests_menu.h"
#include "desk/tools/frm_splash.h"
#include "runtime/clock.h"

namespace hvx::desk {
namespace {
CHardwareConfiguration* gHardware = nullptr;
}

CHardwareConfiguration* gobjHardwareConfiguration() { return gHardware; }

DeskApplication::DeskApplication(Options options) : options_(std::move(options)) {
  keepOutOfDataFolder(!options_.dataFolderHeld);
}

DeskApplication::~DeskApplication() {
  tools_.reset();   // the wizard pages are children of the main window: they go first
  frmMain_.reset();
  if (hardware_) hardware_->setRemote(remote_.get());
  if (gHardware == hardware_.get()) gHardware = nullptr;
}

// Only a program that holds its data folder touches the files there; one that does not writes
// no dump at all.
void DeskApplication::deleteHddXmlFile() { startHardDiskDump(options_.dataFolderHeld ? hddXmlPath() : std::string()); }

void DeskApplication::loadSettings() {
  LoadGlobalSettings(*options_.settings);
  LoadSnapshotSettings(*options_.settings);
}

void DeskApplication::showSplash() {
  splash_ = new frmSplash();
  splash_->show();
  splash_->repaint();
  QCoreApplication::processEvents();
}

void DeskApplication::createHardwareConfiguration() {
  remote_ = std::make_unique<NoRemoteLink>();
  hardware_ = std::make_unique<CHardwareConfiguration>(std::make_unique<LocalHardwareConfig>(), remote_.get());
  pagesHardware_ = std::make_unique<PagesHardwareFacade>(*hardware_);
  gHardware = hardware_.get();
}

void DeskApplication::waitOneSecond() { WaitOneSecond(); }

// gobjRemote and gobjEvent; the facade asks the tested computer through them while connected.
void DeskApplication::createRemoteObjects() {
  remoteMode_ = std::make_unique<remote::RemoteMode>();
  remote::setRemoteMode(remoteMode_.get());
  if (hardware_) hardware_->setRemote(remoteMode_.get());
}

void DeskApplication::recreateSessionLog() {
  if (!options_.dataFolderHeld) return;   // the user was told when the lock could not be had
  // A log that cannot be written does not stop the program; the user is told once.
  desk::startSessionLog(sessionLogPath(), clock().now());
}

void DeskApplication::createWindows() {
  frmMain::Services services;
  services.settings = options_.settings;
  services.hardware = hardware_.get();
  services.pagesHardware = pagesHardware_.get();
  services.description = &description_;
  services.starter = &starter_;
  services.programFolder = options_.programFolder;
  if (options_.webView) {
    services.makeBrowser = [](QWidget* parent) -> std::pair<QWidget*, IPageView*> {
      auto* view = new WebPageView(parent);
      return {view, view};
    };
  }
  services.supports64BitRegisters = cpuSupports64BitRegisters;
  services.isWin64 = cpuIsWin64;
  SystemTools::Services tools;
  tools.settings = options_.settings;
  tools.programFolder = options_.programFolder;
  tools.links.showSnapshotReport = [this](QWidget* owner) {
    frmSnapShot report(frmMain_->SnapshotWindowServices(), owner);
    execModal(report);
  };
  // Modal and owned by the wizard page that asked: the page is itself modal, so a window of
  // the main window's would open behind it and take no clicks until the wizard ended.
  tools.links.showBatchWindow = [this](QWidget* owner, const std::string& batchFile) {
    frmBatchFile window(frmMain_->testsMenuCommands().batchServices(), owner);
    window.BatchFile(batchFile);
    execModal(window);
  };
  if (remoteMode_) {
    toolsRemote_ = std::make_unique<ToolsRemoteLink>(*remoteMode_);
    tools.links.remote = toolsRemote_.get();
  }
  tools_ = std::make_unique<SystemTools>(std::move(tools));
  services.runTool = [this](MainCommand command) { return tools_->run(command, frmMain_.get()); };
  services.openNetcardOptions = [this] { tools_->showNetcardOptions(frmMain_.get()); };
  services.remote = remoteMode_.get();
  frmMain_ = std::make_unique<frmMain>(std::move(services));
}

void DeskApplication::loadMainWindow() { frmMain_->Form_Load(); }

void DeskApplication::unloadSplash() {
  if (splash_) {
    splash_->close();
    delete splash_.data();
  }
}

void DeskApplication::showMainWindow() {
  frmMain_->setWindowState(frmMain_->windowState() | Qt::WindowMaximized);
  frmMain_->show();
}

std::string DeskApplication::startupWizardSetting() { return GlobalSettings().StartupWizard; }

std::string DeskApplication::startupTipsSetting() {
  return options_.settings->GetSetting(kSectionSettings, "StartupTips", "false");
}

bool DeskApplication::showWizardPage(int index) { return tools_->wizard(frmMain_.get()).showPage(index); }

void DeskApplication::showTipOfTheDay() { tools_->showTip(frmMain_.get(), true); }

}  // namespace hvx::desk
