#pragma once
// The connection controller: the one object through which every window reaches the tested
// computer. It owns the socket object of the current run mode, keeps the connection state,
// starts and stops remote mode, sends messages, carries out the connect, disconnect and
// version exchanges, dispatches what arrives, and asks the tested computer for its drives,
// network cards and cores.
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desk/remote/cevent.h"
#include "remote_codec/cmsg.h"
#include "remote_codec/test_request.h"
#include "outside/remote/halvex_remote.h"

namespace hvx::desk::remote {

// What the controller needs of the main window (frmMain): its remote display, its public
// answer string, its three timers, the processor menu and the local computer's name.
class IRemoteWindow {
 public:
  virtual ~IRemoteWindow() = default;
  virtual void UpdateRemoteControls() = 0;
  virtual void SetComponentXml(const std::string& xml) = 0;   // frmMain.m_strXML
  virtual void EnableStatusTimer(bool enabled) = 0;           // timerStatusRequest
  virtual void ArmServerRequestTimer() = 0;                   // timerServerRequest
  virtual void ArmActionTimer() = 0;                          // timerAction
  virtual void UpdateProcessorMenu() = 0;                     // Tests > Processor items 13, 14
  virtual std::string ComputerName() = 0;
};

// Where reports of a remote run go: the test window of that run.
class IRemoteTestReports {
 public:
  virtual ~IRemoteTestReports() = default;
  virtual void TestStatusInformation(const std::string& name, const std::string& parameters,
                                     const std::string& log, int32_t percent) = 0;
  virtual void TestCompletion(const std::string& name, int32_t result) = 0;
  virtual void SetOverallProgress(int32_t value) = 0;
  // The tested computer's batch log missed a line of the run (told after the status that shows
  // it as a line).
  virtual void BatchLogMissedLines(const remote_codec::BatchLogMissedLines& missed) = 0;
};

enum ConnectionState : int32_t { kDisconnected = 0, kListening = 1, kConnecting = 2, kConnected = 3 };
enum SocketMode : int32_t { kServerMode = 0, kClientMode = 1 };

class CRemote {
 public:
  // Query time-outs in seconds.
  static constexpr int32_t kAnswerSeconds = 10;
  static constexpr int32_t kDeleteSeconds = 5;
  // How long a closed server connection waits for the tested computer to drop the link.
  static constexpr int kCloseGraceMs = 2000;

  CRemote(CEvent& event, IRemoteWindow* window = nullptr);
  ~CRemote();
  CRemote(const CRemote&) = delete;
  CRemote& operator=(const CRemote&) = delete;

  void setWindow(IRemoteWindow* window) { window_ = window; }

  // ---- fields ----
  int32_t m_longMesaj = 0;
  std::string m_strMesaj;
  void ButtonID(uint8_t id) { buttonId_ = id; }
  uint8_t ButtonID() const { return buttonId_; }
  int32_t ConnectionStatus() const { return connectionStatus_; }
  void ConnectionStatus(int32_t eConnStatus);
  const std::string& ServerAddress() const { return serverAddress_; }
  void ServerAddress(const std::string& strServerAddress) { serverAddress_ = strServerAddress; }
  int32_t ServerPort() const { return serverPort_; }
  void ServerPort(int32_t lServerPort) { serverPort_ = lServerPort; }
  // The address server mode listens at: "" every interface (the default), or one address.
  const std::string& ListenAddress() const { return listenAddress_; }
  void ListenAddress(const std::string& address) { listenAddress_ = address; }
  // The description in the last accepted type-7 or type-30 answer (also handed to the main
  // window's m_strXML); a requester clears both before it sends.
  const std::string& ComponentXml() const { return componentXml_; }
  void ClearComponentXml();
  const std::string& strSmXML() const { return strSmXML_; }
  const std::string& strXML() const { return strXML_; }
  int32_t longMsgDelete() const { return longMsgDelete_; }
  const std::string& strMesaj() const { return m_strMesaj; }
  std::string longMesaj() const { return std::to_string(m_longMesaj); }
  const std::string& PeerName() const { return peerName_; }
  int32_t ServerRequestSubType() const { return serverRequestSubType_; }
  int32_t SocketRunMode() const { return socketRunMode_; }
  void SocketRunMode(int32_t eSocketMode);
  int32_t RemoteRunStatus() const { return remoteRunStatus_; }
  void RemoteRunStatus(int32_t eRemoteStatus);
  int32_t PendingAction() const { return pendingAction_; }
  int32_t VersionVerdict() const { return versionVerdict_; }
  int32_t RunState() const { return runState_; }

  // ---- remote mode ----
  bool StartRemote();
  bool StopRemote();
  bool RestartRemote();
  bool CloseConnection();
  bool SendMsg(int32_t eType, remote_codec::CMsg& objMsg);
  void SetAction(int32_t eAction);
  void ExecuteAction();
  bool CloseConnectionServer();
  bool CloseConnectionClient();
  bool GetClientRegistration();
  bool SoftConnect();
  bool SoftDisconnect();

  // ---- run state of a remote test run ----
  void RunTests() { runState_ = 2; }
  void PauseTests() { runState_ = 3; }
  void ResumeTests() { runState_ = 4; }
  void AbortTests() { runState_ = 5; }
  // The test window of the run in progress; reports reach it only while one is set.
  void setTestReports(IRemoteTestReports* reports) { reports_ = reports; }

  // ---- the tested computer's hardware ----
  void GetDrives(int32_t lType, int32_t& lResult);
  void GetNetCardsCount(int32_t& lCount);
  void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes);
  void GetCoreCount(int32_t& lResult);

  // Sends a request and waits for its answer pair; false when it was not sent or no answer
  // came in time. The entry point for every exchange the windows start (pages, snapshot,
  // batch window, clean-up tools).
  bool Exchange(int32_t type, remote_codec::CMsg& msg, int32_t answerType, int32_t answerSubType, int32_t seconds);
  // The waiting half of Exchange, for a request already sent.
  bool Await(int32_t answerType, int32_t answerSubType, int32_t seconds);

  // The event handler of both socket objects.
  void DispatchRemoteMsg(int32_t lType, const std::vector<uint8_t>& vPayload);

  // The socket object of the current run (tests).
  hvx::remote::CSocketServer* server() const { return mobjServer_; }
  hvx::remote::CSocketClient* client() const { return mobjClient_; }
  CEvent& event() { return event_; }

 private:
  bool ListenServerSocket();
  bool ConnectClientSocket();
  bool CloseSocket();
  bool StopServerSocket();
  bool DisconnectClientSocket();
  void ReplyRunState();
  void releaseSockets(bool now);
  // An answer is taken only while its pair is awaited and it is not the late answer to an
  // earlier request on the same link that timed out.
  bool acceptAnswer(int32_t type, int32_t subType);
  // A link was connected or ended (or we closed ours): the answers still owed to the link
  // before are forgotten, since the socket objects never deliver a frame of a link gone.
  void linkChanged();
  // The socket object still holds the link the messages handled so far came from. Its link may
  // have ended, and the next one begun, before their notices are handled here; whatever this
  // side sends, closes or settles belongs to the link it has heard from, never to the next.
  bool onPeerLink() const;
  void handleTestResponse(const std::vector<uint8_t>& payload);
  void handleCleanupResponse(const std::vector<uint8_t>& payload);
  void update() {
    if (window_) window_->UpdateRemoteControls();
  }

  CEvent& event_;
  IRemoteWindow* window_;
  IRemoteTestReports* reports_ = nullptr;

  std::string serverAddress_ = "127.0.0.1";
  int32_t serverPort_ = 5001;
  std::string listenAddress_;
  int32_t connectionStatus_ = kDisconnected;
  int32_t socketRunMode_ = kServerMode;
  int32_t remoteRunStatus_ = 0;
  std::string peerName_;
  int32_t serverRequestSubType_ = 0;
  int32_t pendingAction_ = 0;
  int32_t versionVerdict_ = 0;
  int32_t runState_ = 0;
  int32_t remoteDrives_ = 0, remoteCores_ = 0, netCardCount_ = 0;
  std::vector<std::string> netCardNames_;
  std::vector<int32_t> netCardTypes_;
  std::string strXML_, strSmXML_, componentXml_;
  int32_t longMsgDelete_ = 0;
  uint8_t buttonId_ = 0;

  QPointer<hvx::remote::CSocketServer> mobjServer_;
  QPointer<hvx::remote::CSocketClient> mobjClient_;

  // Answers still owed to requests on the current link whose wait timed out, by pair, with the
  // moment after which they are no longer expected. A new link starts owing nothing.
  struct Late {
    int count = 0;
    std::chrono::steady_clock::time_point until;
  };
  std::map<std::pair<int32_t, int32_t>, Late> late_;
  // The link answers come from: a new number whenever a link is connected or ends.
  uint64_t link_ = 0;
  // The socket object's number of the link the last message handled came from.
  uint64_t peerLink_ = 0;
};

}  // namespace hvx::desk::remote
