/*
 * Connects a CRemote controller to the main window's widgets through the IRemoteWindow calls the
 * controller makes, and turns menu, toolbar and timer events into controller calls. Every widget
 * in MainWindowRemoteControls may be null, and each use checks first. The status timer runs from
 * construction. The server-request and action timers run only after the controller arms them, and
 * each of their handlers stops its own timer first, so each arming gives one call.
 */
#include "desk/remote/main_window_remote.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "desk/remote/frm_run_mode.h"
#include "remote_codec/messages.h"
#include "desk/remote/remote_controls.h"
#include "desk/remote/remote_mode.h"
#include "platform/ui.h"

using hvx::remote_codec::CServerResponseMsg;
using hvx::remote_codec::CStatusRequestMsg;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

constexpr const char* kButtonKeys[5] = {"Start", "Stop", "Restart", "RunMode", "CloseConnection"};

// A missing toolbar or action gives nullptr, and the caller skips that button.
QAction* button(QToolBar* bar, const char* key) {
  if (!bar) return nullptr;
  for (QAction* action : bar->actions())
    if (action->objectName() == QLatin1String(key)) return action;
  return nullptr;
}

}  // namespace

MainWindowRemote::MainWindowRemote(RemoteMode& mode, MainWindowRemoteControls controls)
    : remote_(mode.gobjRemote()), c_(std::move(controls)) {
  remote_.setWindow(this);
  if (c_.timerServerRequest)
    QObject::connect(c_.timerServerRequest, &QTimer::timeout, c_.timerServerRequest, [this] { timerServerRequest_Timer(); });
  if (c_.timerStatusRequest) {
    QObject::connect(c_.timerStatusRequest, &QTimer::timeout, c_.timerStatusRequest, [this] { timerStatusRequest_Timer(); });
    c_.timerStatusRequest->start();
  }
  if (c_.timerAction) QObject::connect(c_.timerAction, &QTimer::timeout, c_.timerAction, [this] { timerAction_Timer(); });
}

MainWindowRemote::~MainWindowRemote() {
  // Stopping and disconnecting every timer, then clearing the controller's window pointer, keeps
  // timer ticks and controller callbacks from reaching this object after it is gone.
  for (QTimer* timer : {c_.timerServerRequest, c_.timerStatusRequest, c_.timerAction})
    if (timer) {
      timer->stop();
      timer->disconnect();
    }
  remote_.setWindow(nullptr);
}

void MainWindowRemote::UpdateRemoteControls() {
  RemoteControlsState state;
  state.remoteRunStatus = remote_.RemoteRunStatus();
  state.socketRunMode = remote_.SocketRunMode();
  state.connectionStatus = remote_.ConnectionStatus();
  state.localComputerName = ComputerName();
  state.peerName = remote_.PeerName();
  state.serverAddress = remote_.ServerAddress();
  const RemoteControlsView view = remoteControlsFor(state);
  // Indices 0 to 3 of kButtonKeys match the four entries of view.buttons, and index 4 belongs to
  // closeButton; any part left nullopt is not touched.
  if (view.buttons)
    for (int i = 0; i < 4; ++i)
      if (QAction* action = button(c_.tbRemote, kButtonKeys[i])) action->setVisible((*view.buttons)[i]);
  if (view.closeButton)
    if (QAction* action = button(c_.tbRemote, kButtonKeys[4])) action->setVisible(*view.closeButton);
  if (view.caption && c_.window) c_.window->setWindowTitle(QString::fromStdString(*view.caption));
  if (view.rootText && c_.tvTreeView)
    if (QTreeWidgetItem* root = c_.tvTreeView->topLevelItem(0)) root->setText(0, QString::fromStdString(*view.rootText));
}

void MainWindowRemote::SetComponentXml(const std::string& xml) {
  if (c_.m_strXML) *c_.m_strXML = xml;
}

// DispatchRemoteMsg turns this off before handling a message and on afterwards, so each incoming
// message pushes the next status request a full interval away.
void MainWindowRemote::EnableStatusTimer(bool enabled) {
  if (!c_.timerStatusRequest) return;
  if (enabled) c_.timerStatusRequest->start();   // restarts the interval
  else c_.timerStatusRequest->stop();
}

void MainWindowRemote::ArmServerRequestTimer() {
  if (c_.timerServerRequest) c_.timerServerRequest->start();
}

void MainWindowRemote::ArmActionTimer() {
  if (c_.timerAction) c_.timerAction->start();
}

void MainWindowRemote::UpdateProcessorMenu() {
  if (c_.updateProcessorMenu) c_.updateProcessorMenu();
}

std::string MainWindowRemote::ComputerName() { return c_.computerName ? c_.computerName() : std::string(); }

void MainWindowRemote::mnuRemoteStart_Click() {
  if (!remote_.StartRemote()) {
    platform::ui().messageBox("", "Could not connect!", platform::MessageIcon::kExclamation,
                              platform::MessageButtons::kOk);
    remote_.StopRemote();
  }
}

void MainWindowRemote::mnuRemoteRestart_Click() { remote_.RestartRemote(); }

void MainWindowRemote::mnuRemoteStop_Click() { remote_.StopRemote(); }

void MainWindowRemote::mnuRemoteConfigureRunMode_Click() {
  // Modal and on the stack; it writes to the controller only when OK passes its checks.
  frmRunMode dialog(remote_, c_.window);
  dialog.exec();
}

void MainWindowRemote::mnuConnectionClose_Click() {
  if (remote_.ConnectionStatus() == kConnected || remote_.ConnectionStatus() == kConnecting) remote_.CloseConnection();
}

void MainWindowRemote::tbRemote_ButtonClick(const std::string& key) {
  std::string k;
  // Lowercasing makes ASCII keys match in any case: "RunMode" becomes "runmode". An unknown key
  // does nothing.
  for (char ch : key) k.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  if (k == "start") mnuRemoteStart_Click();
  else if (k == "stop") mnuRemoteStop_Click();
  else if (k == "restart") mnuRemoteRestart_Click();
  else if (k == "runmode") mnuRemoteConfigureRunMode_Click();
  else if (k == "closeconnection") mnuConnectionClose_Click();
}

void MainWindowRemote::timerServerRequest_Timer() {
  if (c_.timerServerRequest) c_.timerServerRequest->stop();
  // The reply echoes the stored subtype with result 0 and goes out before the requested change; if
  // SendMsg fails, no change is made.
  CServerResponseMsg msg;
  msg.SubType(remote_.ServerRequestSubType());
  msg.Result(0);
  msg.Build();
  if (!remote_.SendMsg(kMsgServerResponse, msg.Msg())) return;
  switch (remote_.ServerRequestSubType()) {
    case 0:
      remote_.SoftConnect();
      break;
    case 1:
      remote_.SoftDisconnect();
      break;
    // Subtype 2 returns server mode to listening and stops remote mode in any other run mode.
    // Subtype 3 never arms this timer, because DispatchRemoteMsg answers it at once through
    // ReplyRunState.
    case 2:
      if (remote_.SocketRunMode() == kServerMode) remote_.ConnectionStatus(kListening);
      else remote_.StopRemote();
      break;
    default:
      break;
  }
}

void MainWindowRemote::timerStatusRequest_Timer() {
  if (remote_.ConnectionStatus() != kConnected) return;
  CStatusRequestMsg msg;
  msg.SubType(0);
  msg.Build();
  remote_.Exchange(kMsgStatusRequest, msg.Msg(), kMsgStatusResponse, 0, CRemote::kAnswerSeconds);
}

void MainWindowRemote::timerAction_Timer() {
  // Armed by DispatchRemoteMsg after SetAction(1) on a client-mode disconnection, so ExecuteAction
  // runs on a later tick, after that dispatch has returned.
  if (c_.timerAction) c_.timerAction->stop();
  remote_.ExecuteAction();
}

void MainWindowRemote::Form_Unload() {
  // A run status of 1 is the one remoteControlsFor treats as remote mode; in local mode (0) there
  // is nothing to stop.
  if (remote_.RemoteRunStatus() == 1) remote_.StopRemote();
}

}  // namespace hvx::desk::remote
