#pragma once
// libHalvexRemote.so: the socket objects of remote mode on Qt's TCP classes. A socket server
// listens on a port and serves one peer at a time; a socket client connects to an address and
// port. Both send whole messages (a type and a body) and raise OnMsgReceived once per whole
// message received, always from the event loop, never from inside a socket's read handler.
// Types 0 (connection established) and 1 (connection closed) are raised locally with the
// one-byte body 00; they never travel on the wire. Every operation returns a 32-bit status.
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "outside/remote/frame_codec.h"
#include "runtime/export.h"


namespace hvx::remote {

inline constexpr int32_t kNoticeConnected = 0;
inline constexpr int32_t kNoticeDisconnected = 1;

// How long a peer may take to complete its connect request, and how long it may stop in the
// middle of a frame, before it is dropped: a silent socket never holds the one peer slot.
inline constexpr int kPeerTimeoutMs = 10000;
// How long a newcomer waits for the peer that holds the slot to be seen gone: a controller that
// closed its link and connects again at once finds the old socket's end not yet read.
inline constexpr int kSlotHandoverMs = 1000;

using MsgReceived = std::function<void(int32_t lType, const std::vector<uint8_t>& vPayload)>;
// Decides whether a connecting peer may be served; a refused one is closed unanswered.
using PeerFilter = std::function<bool(const QHostAddress& peer)>;

// One TCP connection carrying frames; shared by both socket objects.
class HVX_EXPORT SocketLink : public QObject {
 public:
  explicit SocketLink(QObject* parent = nullptr);
  ~SocketLink() override;

  // The handler of OnMsgReceived; an empty one drops what arrives.
  void OnMsgReceived(MsgReceived handler) { handler_ = std::move(handler); }
  // Why the last connection ended or failed ("" while none did).
  const std::string& lastError() const { return lastError_; }
  // The two time-outs in milliseconds (kPeerTimeoutMs unless set; tests shorten them). The
  // connect-request deadline applies to peers a server accepts, until HandshakeDone.
  void SetTimeouts(int handshakeMs, int stallMs);
  // The peer has completed its connect request: its deadline ends.
  void HandshakeDone();
  // Closes the link now, raising type 1; frames of it not yet raised are dropped.
  void CloseLink(const std::string& why);

 protected:
  // Takes over a socket (connected or connecting) and follows it; `deadline` starts the
  // connect-request time-out.
  void attach(QTcpSocket* socket, bool deadline = false);
  // Drops the socket at once, raising nothing.
  void detach();
  bool connected() const;
  int32_t sendFrame(int32_t type, const std::vector<uint8_t>& body);
  // Queues a message for delivery from the event loop.
  void raise(int32_t type, std::vector<uint8_t> body);
  QTcpSocket* socket() const { return socket_; }
  // Reads what the attached socket already holds.
  void readNow();
  // Called after a link has ended, whoever ended it.
  virtual void linkEnded() {}

 private:
  struct Queued {
    int32_t type;
    std::vector<uint8_t> body;
    uint64_t link;   // the link it came from; notices carry 0
  };
  void readAvailable();
  void deliver();
  void lost(const std::string& why);
  void raiseFrame(int32_t type, std::vector<uint8_t> body);

  QPointer<QTcpSocket> socket_;
  FrameReader reader_;
  std::deque<Queued> queue_;
  bool deliveryQueued_ = false;
  MsgReceived handler_;
  std::string lastError_;
  // Each attached link gets a new number, and so does a link we close: frames of an older one
  // are never raised after it, so no answer goes out on a link that did not ask.
  uint64_t link_ = 0;
  int handshakeMs_ = kPeerTimeoutMs;
  int stallMs_ = kPeerTimeoutMs;
  QTimer* handshakeTimer_ = nullptr;
  QTimer* stallTimer_ = nullptr;
};

class HVX_EXPORT CSocketServer final : public SocketLink {
 public:
  explicit CSocketServer(QObject* parent = nullptr);
  ~CSocketServer() override;
  // Listens on port (1-65535) at bindAddress ("" = every interface of this computer).
  // 1 = listening, 0 = refused (bad port, address or port in use).
  int32_t Listen(int32_t port, const std::string& bindAddress = "");
  // Non-zero = handed over for sending to the connected peer.
  int32_t Send(int32_t lType, const std::vector<uint8_t>& vPayload);
  // Stops listening and drops the peer; 1 = stopped.
  int32_t Stop();
  // Closes the connected peer's socket after graceMs unless the peer has closed it first;
  // the server keeps listening.
  void DropPeer(int graceMs);
  bool hasPeer() const { return connected(); }
  // The port really listened on (0 when not listening).
  int32_t port() const;
  // Who may connect; without a filter everyone who reaches the port may.
  void SetPeerFilter(PeerFilter filter) { filter_ = std::move(filter); }

 private:
  void accept();
  void takeNewcomer();
  void linkEnded() override { takeNewcomer(); }
  QPointer<QTcpServer> server_;
  PeerFilter filter_;
  // A peer that connected while the slot was held, waiting kSlotHandoverMs for it to free.
  QPointer<QTcpSocket> newcomer_;
  QTimer* handover_ = nullptr;
};

class HVX_EXPORT CSocketClient final : public SocketLink {
 public:
  explicit CSocketClient(QObject* parent = nullptr);
  ~CSocketClient() override;
  // Starts connecting to a host name or IPv4/IPv6 address and port (1-65535). 1 = the attempt
  // is under way: type 0 is raised once the link is up, type 1 when it fails or ends.
  int32_t Connect(const std::string& address, int32_t port);
  int32_t Send(int32_t lType, const std::vector<uint8_t>& vPayload);
  // 1 = disconnected.
  int32_t Disconnect();
};

// Ports 1-65535 alone are accepted.
HVX_EXPORT bool validPort(int64_t port);
// A host name (letters, digits, '-', '.') or an IPv4/IPv6 address.
HVX_EXPORT bool validAddress(const std::string& address);

}  // namespace hvx::remote
