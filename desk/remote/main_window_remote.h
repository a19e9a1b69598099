#pragma once
// The main window's side of remote mode: its caption, remote toolbar and tree root follow the
// controller; its Remote and Connection menus and the toolbar start, stop, restart, configure
// and close; its three timers answer the tested computer's server requests, keep the link
// alive and stop remote mode a second after a client-mode disconnection.
#include <QPointer>
#include <functional>
#include <string>

#include "desk/remote/cremote.h"

class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;

namespace hvx::desk::remote {

class RemoteMode;

struct MainWindowRemoteControls {
  QWidget* window = nullptr;          // caption; owner of the run-mode dialog
  QToolBar* tbRemote = nullptr;       // actions named Start, Stop, Restart, RunMode, CloseConnection
  QTreeWidget* tvTreeView = nullptr;  // root node "N0" is its first top-level item
  QTimer* timerServerRequest = nullptr;
  QTimer* timerStatusRequest = nullptr;
  QTimer* timerAction = nullptr;
  std::string* m_strXML = nullptr;    // frmMain.m_strXML
  std::function<void()> updateProcessorMenu;
  std::function<std::string()> computerName;
};

class MainWindowRemote final : public IRemoteWindow {
 public:
  MainWindowRemote(RemoteMode& mode, MainWindowRemoteControls controls);
  ~MainWindowRemote() override;
  MainWindowRemote(const MainWindowRemote&) = delete;
  MainWindowRemote& operator=(const MainWindowRemote&) = delete;

  // ---- IRemoteWindow ----
  void UpdateRemoteControls() override;
  void SetComponentXml(const std::string& xml) override;
  void EnableStatusTimer(bool enabled) override;
  void ArmServerRequestTimer() override;
  void ArmActionTimer() override;
  void UpdateProcessorMenu() override;
  std::string ComputerName() override;

  // ---- menus and toolbar ----
  void mnuRemoteStart_Click();
  void mnuRemoteRestart_Click();
  void mnuRemoteStop_Click();
  void mnuRemoteConfigureRunMode_Click();
  void mnuConnectionClose_Click();
  void tbRemote_ButtonClick(const std::string& key);

  // ---- timers ----
  void timerServerRequest_Timer();
  void timerStatusRequest_Timer();
  void timerAction_Timer();

  // Form_Unload: remote mode ends with the window.
  void Form_Unload();

 private:
  CRemote& remote_;
  MainWindowRemoteControls c_;
};

}  // namespace hvx::desk::remote
