#include "desk/remote/cremote.h"

#include "remote_codec/messages.h"
#include "platform/ui.h"
#include "runtime/clock.h"
#include "runtime/error.h"

using hvx::remote_codec::CMsg;
using hvx::remote_codec::CConnectRequestMsg;
using hvx::remote_codec::CDisconnectRequestMsg;
using hvx::remote_codec::CNetcardRequestMsg;
using hvx::remote_codec::CCoreRequestMsg;
using hvx::remote_codec::CServerRequestMsg;
using hvx::remote_codec::CServerResponseMsg;
using hvx::remote_codec::CDriveRequestMsg;
using hvx::remote_codec::CRegistrationMsg;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {

using hvx::remote::CSocketClient;
using hvx::remote::CSocketServer;

namespace {

// A tested computer that connects to the server first asks to be connected (type 20,
// sub-type 0); it holds the link once it has answered the connect request.
bool asksToConnect(int32_t type, const std::vector<uint8_t>& payload) {
  if (type != kMsgServerRequest) return false;
  CServerRequestMsg msg;
  msg.Parse(payload);
  return msg.SubType() == 0;
}

// Both messages are judged by their headers first: no other type, and no longer body than the
// message can need.
bool mayAskToConnect(int32_t type, uint32_t length) {
  return type == kMsgServerRequest && length <= hvx::remote_codec::kMaxServerRequestBody;
}
bool mayAnswerConnect(int32_t type, uint32_t length) {
  return type == kMsgConnectResponse && length <= hvx::remote_codec::kMaxConnectResponseBody;
}

}  // namespace

CRemote::CRemote(CEvent& event, IRemoteWindow* window) : event_(event), window_(window) {}

CRemote::~CRemote() {
  window_ = nullptr;
  releaseSockets(true);
}

void CRemote::ConnectionStatus(int32_t eConnStatus) {
  connectionStatus_ = eConnStatus;
  update();
}

void CRemote::ClearComponentXml() {
  componentXml_.clear();
  if (window_) window_->SetComponentXml("");
}

void CRemote::SocketRunMode(int32_t eSocketMode) {
  socketRunMode_ = eSocketMode;
  update();
}

void CRemote::RemoteRunStatus(int32_t eRemoteStatus) {
  remoteRunStatus_ = eRemoteStatus;
  update();
}

void CRemote::releaseSockets(bool now) {
  // Whatever the closed link still owed is never delivered.
  linkChanged();
  peerLink_ = 0;
  // Normally the objects go later: one of them may be raising the event that brought us here.
  auto release = [now](auto& link, auto close) {
    if (!link) return;
    link->OnMsgReceived(nullptr);
    close(*link);
    if (now) delete link.data();
    else link->deleteLater();
    link = nullptr;
  };
  release(mobjServer_, [](CSocketServer& s) { s.Stop(); });
  release(mobjClient_, [](CSocketClient& c) { c.Disconnect(); });
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping

bool CRemote::StartRemote() {
  bool result = false;
  try {
    // A running link is stopped before a new one starts, so no socket is left behind.
    if (mobjServer_ || mobjClient_) CloseSocket();
    auto handler = [this](int32_t type, const std::vector<uint8_t>& payload) {
      if (mobjServer_) peerLink_ = mobjServer_->messageLink();
      else if (mobjClient_) peerLink_ = mobjClient_->messageLink();
      if (type == kMsgConnected || type == kMsgDisconnected) linkChanged();
      DispatchRemoteMsg(type, payload);
    };
    if (socketRunMode_ == kServerMode) {
      mobjServer_ = new CSocketServer();
      mobjServer_->OnMsgReceived(handler);
      mobjServer_->SetHandshake({mayAskToConnect, asksToConnect}, {mayAnswerConnect, nullptr});
      if (ListenServerSocket()) {
        RemoteRunStatus(1);
        pendingAction_ = 0;
        result = true;
      }
    } else if (socketRunMode_ == kClientMode) {
      mobjClient_ = new CSocketClient();
      mobjClient_->OnMsgReceived(handler);
      if (ConnectClientSocket()) {
        RemoteRunStatus(1);
        pendingAction_ = 0;
        result = SoftConnect();
      }
    }
  } catch (const std::exception&) {
    return result;
  }
  if (window_) window_->UpdateProcessorMenu();
  return result;
}

bool CRemote::ListenServerSocket() {
  if (!mobjServer_ || mobjServer_->Listen(serverPort_, listenAddress_) != 1) return false;
  ConnectionStatus(kListening);
  return true;
}

bool CRemote::ConnectClientSocket() {
  if (!mobjClient_ || mobjClient_->Connect(serverAddress_, serverPort_) != 1) return false;
  if (!event_.WaitForEvent(kMsgConnected, 0, kAnswerSeconds)) return false;
  ConnectionStatus(kConnecting);
  return true;
}

bool CRemote::StopRemote() {
  const bool result = CloseSocket();
  RemoteRunStatus(0);
  if (window_) window_->UpdateProcessorMenu();
  return result;
}

bool CRemote::RestartRemote() {
  if (!StopRemote()) return false;
  return StartRemote();
}

// Closes the socket object that exists, whatever the run mode says now: the run-mode dialog may
// have changed the mode while remote mode ran.
bool CRemote::CloseSocket() {
  if (mobjServer_) return StopServerSocket();
  if (mobjClient_) return DisconnectClientSocket();
  if (socketRunMode_ == kServerMode) return StopServerSocket();
  if (socketRunMode_ == kClientMode) return DisconnectClientSocket();
  return false;
}

bool CRemote::StopServerSocket() {
  bool result = false;
  if (mobjServer_) result = mobjServer_->Stop() == 1;
  // A wait on the link that is going away ends now.
  event_.Abort();
  releaseSockets(false);
  ConnectionStatus(kDisconnected);
  return result;
}

bool CRemote::DisconnectClientSocket() {
  bool result = false;
  if (mobjClient_) result = mobjClient_->Disconnect() == 1;
  event_.Abort();
  releaseSockets(false);
  ConnectionStatus(kDisconnected);
  return result;
}

bool CRemote::CloseConnection() {
  if (socketRunMode_ == kServerMode) return CloseConnectionServer();
  if (socketRunMode_ == kClientMode) return CloseConnectionClient();
  return false;
}

bool CRemote::CloseConnectionServer() {
  // A link that has ended is closed already; the one after it is not this close's to end.
  if (!onPeerLink()) return false;
  CServerResponseMsg msg;
  msg.SubType(2);
  msg.Result(0);
  msg.Build();
  const bool sent = SendMsg(kMsgServerResponse, msg.Msg());
  // The tested computer is asked to drop the link; if it does not, the server does.
  if (mobjServer_) mobjServer_->DropPeer(kCloseGraceMs);
  ConnectionStatus(kListening);
  return sent;
}

bool CRemote::CloseConnectionClient() { return StopRemote(); }

bool CRemote::SendMsg(int32_t eType, CMsg& objMsg) {
  if (!onPeerLink()) return false;
  if (socketRunMode_ == kServerMode) return mobjServer_ && mobjServer_->Send(eType, objMsg.Payload()) != 0;
  if (socketRunMode_ == kClientMode) return mobjClient_ && mobjClient_->Send(eType, objMsg.Payload()) != 0;
  return false;
}

void CRemote::SetAction(int32_t eAction) {
  if (remoteRunStatus_ == 1 && pendingAction_ == 0) pendingAction_ = eAction;
}

void CRemote::ExecuteAction() {
  if (remoteRunStatus_ == 1 && pendingAction_ == 1) StopRemote();
}

// ---------------------------------------------------------------------------------------------
// Exchanges

bool CRemote::Exchange(int32_t type, CMsg& msg, int32_t answerType, int32_t answerSubType, int32_t seconds) {
  return SendMsg(type, msg) && Await(answerType, answerSubType, seconds);
}

bool CRemote::Await(int32_t answerType, int32_t answerSubType, int32_t seconds) {
  if (event_.waiting()) return false;   // another exchange waits: this one is refused
  const uint64_t asking = link_;
  if (event_.WaitForEvent(answerType, answerSubType, seconds)) return true;
  // The link that asked has ended: its answer can never come, so nothing is owed.
  if (link_ != asking) return false;
  // The answer may still come on this link; it must not be taken for the answer to a later
  // request on it.
  Late& late = late_[{answerType, answerSubType}];
  ++late.count;
  late.until = clock().steadyNow() + std::chrono::seconds(kAnswerSeconds);
  return false;
}

void CRemote::linkChanged() {
  ++link_;
  late_.clear();
}

bool CRemote::onPeerLink() const {
  if (mobjServer_) return mobjServer_->linkId() == peerLink_;
  if (mobjClient_) return mobjClient_->linkId() == peerLink_;
  return false;
}

bool CRemote::acceptAnswer(int32_t type, int32_t subType) {
  auto it = late_.find({type, subType});
  if (it != late_.end()) {
    if (it->second.count > 0 && clock().steadyNow() < it->second.until) {
      if (--it->second.count == 0) late_.erase(it);
      return false;
    }
    late_.erase(it);
  }
  return event_.awaits(type, subType);
}

bool CRemote::SoftConnect() {
  if (connectionStatus_ != kConnecting) return false;
  const uint64_t asking = link_;
  CConnectRequestMsg msg;
  msg.ClientName(window_ ? window_->ComputerName() : std::string());
  msg.Build();
  if (!Exchange(kMsgConnectRequest, msg.Msg(), kMsgConnectResponse, 0, kAnswerSeconds)) return false;
  if (link_ != asking || !onPeerLink()) return false;
  // The tested computer has answered: the deadline for a silent peer no longer applies.
  if (mobjServer_) mobjServer_->HandshakeDone();
  if (mobjClient_) mobjClient_->HandshakeDone();
  // The version question may keep a message box open while the link ends and another begins.
  if (!GetClientRegistration() || link_ != asking) return false;
  ConnectionStatus(kConnected);
  return true;
}

bool CRemote::SoftDisconnect() {
  if (connectionStatus_ != kConnected) return false;
  CDisconnectRequestMsg msg;
  msg.Reason(0);
  msg.Build();
  if (!Exchange(kMsgDisconnectRequest, msg.Msg(), kMsgDisconnectResponse, 0, kAnswerSeconds)) return false;
  ConnectionStatus(kConnecting);
  return true;
}

bool CRemote::GetClientRegistration() {
  // A failed or refused registration closes the link that was asked, and only while it lasts.
  const uint64_t asking = link_;
  auto closeAsked = [this, asking] {
    if (link_ == asking) CloseConnection();
  };
  CRegistrationMsg msg;
  msg.SubType(0);
  msg.Build();
  if (!Exchange(kMsgRegistration, msg.Msg(), kMsgRegistration, 0, kAnswerSeconds)) {
    closeAsked();
    return false;
  }
  using platform::MessageButtons;
  using platform::MessageIcon;
  switch (versionVerdict_) {
    case 1:
      closeAsked();
      platform::ui().messageBox("",
                                "The HalvexRemoteClient version is incompatible with this Halvex Pro with "
                                "Quorvane version.",
                                MessageIcon::kNone, MessageButtons::kOk);
      return false;
    case 2:
      if (platform::ui().messageBox("",
                                    "The Client version and Controller version are different. Do you want to "
                                    "continue ?",
                                    MessageIcon::kNone, MessageButtons::kYesNo) != platform::MessageResult::kYes) {
        closeAsked();
        return false;
      }
      return true;
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------------------
// The tested computer's hardware

void CRemote::GetDrives(int32_t lType, int32_t& lResult) {
  if (connectionStatus_ != kConnected) return;
  remoteDrives_ = 0;
  lResult = 0;
  CDriveRequestMsg msg;
  msg.DriveType(lType);
  msg.Build();
  if (Exchange(kMsgDriveRequest, msg.Msg(), kMsgDriveResponse, 0, kAnswerSeconds)) lResult = remoteDrives_;
}

void CRemote::GetCoreCount(int32_t& lResult) {
  if (connectionStatus_ != kConnected) return;
  remoteCores_ = 0;
  lResult = 0;
  CCoreRequestMsg msg;
  msg.Build();
  if (Exchange(kMsgCoreRequest, msg.Msg(), kMsgCoreResponse, 0, kAnswerSeconds)) lResult = remoteCores_;
}

void CRemote::GetNetCardsCount(int32_t& lCount) {
  if (connectionStatus_ != kConnected) return;
  CNetcardRequestMsg msg;
  msg.Build();
  if (Exchange(kMsgNetcardRequest, msg.Msg(), kMsgNetcardResponse, 0, kAnswerSeconds)) lCount = netCardCount_;
}

void CRemote::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) {
  if (connectionStatus_ != kConnected) return;
  bstrNames = netCardNames_;
  lTypes = netCardTypes_;
}

}  // namespace hvx::desk::remote
