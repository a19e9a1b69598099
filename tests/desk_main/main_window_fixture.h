/*
 * Builds loaded frmMain windows for tests on a fake machine: a chosen core count, four drives, one
 * network card "lo", no hardware description and no installable programs. makeWindow wires these
 * fakes, the in-memory settings store and the caller's flags into frmMain::Services, then runs
 * Form_Load. Message boxes go to a RecordingUi for the fixture's lifetime. Windows get raw
 * pointers to fixture members, so the fixture must outlive every window it makes.
 */
#pragma once
// A loaded main window on a fake machine, offscreen, with a page view that shows nothing (the
// window tests share it).
#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "desk/main/frm_main.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "desk/remote/remote_mode.h"
#include "platform/fakes/recording_ui.h"

namespace hvx::desk::window_tests {

using platform::MessageIcon;
using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

class FixedLocal : public IHardwareConfig {
 public:
  // The core count is the only value a test can vary; every other query answers a constant.
  explicit FixedLocal(int32_t cores) : cores_(cores) {}
  void GetDrives(int32_t, int32_t& lResult) override { lResult = 4; }
  bool GetNetCardsCount(int32_t& lCount) override {
    lCount = 1;
    return true;
  }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    names = {"lo"};
    types = {2};
  }
  void GetCoresCount(int32_t& lCount) override { lCount = cores_; }

 private:
  int32_t cores_;
};

class NoDescription : public IHardwareDescription {
 public:
  // Returns 0 without touching the document pointer.
  int32_t HXHW_GetXMLDescription(xmlDocPtr*, int32_t, int32_t) override { return 0; }
};

class NothingInstalled : public IProgramStarter {
 public:
  // No program is ever found or started, so launchers always meet the not-installed case.
  std::optional<std::string> findProgram(const std::string&) override { return std::nullopt; }
  bool startDetached(const std::string&, const std::vector<std::string>&) override { return false; }
};

// The repository's data folder stands in for the program folder.
inline std::string dataFolder() { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data"; }

class MainWindowTest : public ::testing::Test {
 protected:
  // A loaded main window on this fake machine.
  std::unique_ptr<frmMain> makeWindow(int32_t cores = 4, bool has64 = true, bool win64 = true,
                                      ComputerNameQuery name = [] { return std::optional<std::string>("bench-pc-07"); },
                                      std::string programFolder = dataFolder(),
                                      remote::RemoteMode* remoteMode = nullptr) {
    // Each call replaces the hardware and page objects; pages_ is built second because it takes
    // *hardware_ by reference.
    hardware_ = std::make_unique<CHardwareConfiguration>(std::make_unique<FixedLocal>(cores), nullptr, std::move(name));
    pages_ = std::make_unique<PagesHardwareFacade>(*hardware_);
    frmMain::Services services;
    services.settings = &settings_;
    services.hardware = hardware_.get();
    services.pagesHardware = pages_.get();
    services.description = &description_;
    services.starter = &starter_;
    services.programFolder = programFolder;
    // Captured by value, so each answer stays fixed for the window's whole life.
    services.supports64BitRegisters = [has64] { return has64; };
    services.isWin64 = [win64] { return win64; };
    services.remote = remoteMode;
    auto window = std::make_unique<frmMain>(services);
    window->Form_Load();
    return window;
  }

  // The window as a user has it on screen: normal state, 1280 by 800, shown.
  std::unique_ptr<frmMain> shownWindow() {
    auto window = makeWindow();
    window->setWindowState(Qt::WindowNoState);
    window->resize(1280, 800);
    window->show();
    // Lets the show and resize events run before the test looks at the window.
    QApplication::processEvents();
    return window;
  }

  QAction* toolbarAction(frmMain& window, Toolbar bar, const char* key) {
    for (QAction* action : window.toolbar(bar)->actions())
      if (action->objectName() == QLatin1String(key)) return action;
    // Non-fatal: the test continues, and the caller must check for the nullptr.
    ADD_FAILURE() << "no toolbar button " << key;
    return nullptr;
  }

  // Call only after at least one message box has been recorded.
  const platform::fakes::MessageBoxCall& lastBox() { return ui_.messageBoxes().back(); }

  RecordingUi ui_;
  // Declared after ui_, so ui_ is built first and destroyed last.
  ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  NoDescription description_;
  NothingInstalled starter_;
  std::unique_ptr<CHardwareConfiguration> hardware_;
  // Declared after hardware_, so it is destroyed first while the configuration it refers to still
  // exists.
  std::unique_ptr<PagesHardwareFacade> pages_;
};

}  // namespace hvx::desk::window_tests
