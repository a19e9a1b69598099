#include "desk/main/desk_app.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QSplashScreen>

#include "desk/main/bas_tools.h"
#include "desk/main/global_settings.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/pages/web_page_view.h"
#include "runtime/clock.h"

namespace hvx::desk {
namespace {
CHardwareConfiguration* gHardware = nullptr;
}

CHardwareConfiguration* gobjHardwareConfiguration() { return gHardware; }

DeskApplication::DeskApplication(Options options) : options_(std::move(options)) {}

DeskApplication::~DeskApplication() {
  frmMain_.reset();
  if (hardware_) hardware_->setRemote(remote_.get());
  if (gHardware == hardware_.get()) gHardware = nullptr;
}

void DeskApplication::deleteHddXmlFile() { deleteFileQuietly(hddXmlPath()); }

void DeskApplication::loadSettings() {
  LoadGlobalSettings(*options_.settings);
  LoadSnapshotSettings(*options_.settings);
}

// The test window arrives with test launching; until then there is none to forget.
void DeskApplication::clearTestWindow() {}

QPixmap splashPicture() {
  QPixmap picture(480, 240);
  picture.fill(QColor(236, 233, 214));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, 480, 70), QColor(21, 55, 98));
  QFont title;
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(20, 0, 440, 70), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Halvex"));
  QFont text;
  text.setPixelSize(18);
  p.setFont(text);
  p.setPen(QColor(21, 55, 98));
  p.drawText(QRect(20, 90, 440, 30), Qt::AlignLeft, QStringLiteral("Halvex Pro With Quorvane"));
  text.setPixelSize(13);
  p.setFont(text);
  p.setPen(QColor(70, 70, 70));
  p.drawText(QRect(20, 125, 440, 24), Qt::AlignLeft, QStringLiteral("Hardware diagnostics"));
  p.drawText(QRect(20, 200, 440, 24), Qt::AlignLeft, QStringLiteral("Loading…"));
  return picture;
}

void DeskApplication::showSplash() {
  splash_ = new QSplashScreen(splashPicture());
  splash_->setObjectName(QStringLiteral("frmSplash"));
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
  std::string error;
  // A log that cannot be written does not stop the program.
  desk::recreateSessionLog(sessionLogPath(), clock().now(), &error);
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
  services.remote = remoteMode_.get();
  frmMain_ = std::make_unique<frmMain>(std::move(services));
  // The wizard pages come with the system tools.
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

// The wizard pages are not part of this build: the wizard ends at once.
bool DeskApplication::showWizardPage(int /*index*/) { return false; }

// The tip-of-the-day window is not part of this build.
void DeskApplication::showTipOfTheDay() {}

}  // namespace hvx::desk
