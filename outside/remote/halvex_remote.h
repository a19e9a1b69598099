#pragma once
// libHalvexRemote.so: the socket objects of remote mode on Qt's TCP classes. A socket server
// listens on a port and serves one peer at a time; a socket client connects to an address and
// port. Both send whole messages (a type and a body) and raise OnMsgReceived once per whole
// message received, always from the event loop, never from inside a socket's read handler.
// Types 0 (connection established) and 1 (connection closed) are raised locally with the
// one-byte body 00; they never travel on the wire, and a peer that sends one is disconnected.
// Every operation returns a 32-bit status.
//
// A peer is read only while what this side holds of it unhandled (and of its own answers not
// yet taken by it) is small; the rest stays in the kernel, which makes the peer wait. No further
// message of it is handled while this side's answers not yet taken reach kMaxUnsentBytes: a
// peer that asks without reading gets no more answers built than it takes. Messages this side
// never answers (a run's controls) are still read and handled then. A run's reports wait beside
// the link while the peer takes nothing, a newer one of a kind in place of the one before, and
// reach only the link that started the run. When a link ends, whatever it sent that is not yet
// handled, and whatever of its reports still waits, ends with it.
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/remote/frame_codec.h"
#include "runtime/export.h"


namespace hvx::remote {

inline constexpr int32_t kNoticeConnected = 0;
inline constexpr int32_t kNoticeDisconnected = 1;

// How long a peer may take to complete its connect request (for the side that connects, from
// the start of its TCP connect), and how long it may stop in the middle of a frame, before it
// is dropped: a silent socket never holds the one peer slot.
inline constexpr int kPeerTimeoutMs = 10000;
// How long a newcomer waits for the peer that holds the slot to be seen gone: a controller that
// closed its link and connects again at once finds the old socket's end not yet read.
inline constexpr int kSlotHandoverMs = 1000;
// Connections a server keeps waiting beside its link. A newcomer beyond them pushes out one of
// the address that holds most of them (the newcomer counted), the oldest of it that has still
// sent nothing, so connections from one address never push out a peer from another.
inline constexpr std::size_t kMaxWaitingPeers = 8;
// A link stops reading from its peer while it holds this many messages not yet handled, their
// bodies reach this many bytes, or this many bytes of its own wait for the peer to take them;
// in that last case it also hands no further message to its handler until they have gone.
inline constexpr std::size_t kMaxHeldFrames = 256;
inline constexpr std::size_t kMaxHeldBytes = 1u << 20;
inline constexpr std::size_t kMaxUnsentBytes = 1u << 20;
// A run's reports are written only while less than this waits for the peer, so answers to its
// questions keep room beside them; the rest wait beside the link (SendReport).
inline constexpr std::size_t kMaxUnsentReportBytes = kMaxUnsentBytes / 4;
// What the kernel may hold of this side's sending: beyond it, what waits stays where this side
// can still bound it (its own buffer, the held reports).
inline constexpr int kSocketSendBuffer = 256 * 1024;
// What Qt itself may take from the kernel ahead of the link's reading.
inline constexpr qint64 kSocketReadBuffer = 256 * 1024;

using MsgReceived = std::function<void(int32_t lType, const std::vector<uint8_t>& vPayload)>;
// Decides whether a connecting peer may be served; a refused one is closed unanswered.
using PeerFilter = std::function<bool(const QHostAddress& peer)>;
// Judges one message of a peer that has not yet taken the link.
using FrameTest = std::function<bool(int32_t lType, const std::vector<uint8_t>& vPayload)>;
// Judges a message of a peer that has not yet taken the link by its header alone, before any of
// its body is read.
using HeaderTest = std::function<bool(int32_t lType, uint32_t bodyLength)>;

// One message of the handshake as a connection that has not taken the link must send it.
// `header` judges it as soon as its 12-byte header has come, so such a connection never holds
// more than `header` lets a body be; `frame` then judges the whole message. An empty test lets
// everything through; a notice (type 0 or 1) never passes.
struct HandshakeMessage {
  HeaderTest header;
  FrameTest frame;
};

// One TCP connection carrying frames; shared by both socket objects.
class HVX_EXPORT SocketLink : public QObject {
 public:
  explicit SocketLink(QObject* parent = nullptr);
  ~SocketLink() override;

  // The handler of OnMsgReceived; an empty one drops what arrives.
  void OnMsgReceived(MsgReceived handler) { handler_ = std::move(handler); }
  // The peer's messages that this side never answers: they are read and handled even while
  // this side's answers wait for the peer, out of turn, so a peer that takes nothing can still
  // stop a run. Without a test every message waits its turn.
  void SetUnanswered(FrameTest test) { unanswered_ = std::move(test); }
  // One report of a run on `link` (the link that started it): written now while little waits
  // for the peer, otherwise held beside the link until the peer has taken what waits. A report
  // with a `kind` takes the place of a held one of the same kind (a newer status of the same
  // test), so what is held stays within the reports that must all arrive (results, the run's
  // end) and one of each kind. False, and nothing is sent, when `link` is not the link up: a
  // run's reports never reach a peer that did not start it.
  bool SendReport(uint64_t link, int32_t type, const std::vector<uint8_t>& body, const std::string& kind = {});
  // Why the last connection ended or failed ("" while none did).
  const std::string& lastError() const { return lastError_; }
  // The two time-outs in milliseconds (kPeerTimeoutMs unless set; tests shorten them). The
  // connect-request deadline runs from the moment a link is taken over (for the side that
  // connects, from Connect, so a TCP connect that never completes ends too) until HandshakeDone.
  void SetTimeouts(int handshakeMs, int stallMs);
  // The peer has completed its connect request: its deadline ends.
  void HandshakeDone();
  // Closes the link now, raising type 1; frames of it not yet raised are dropped.
  void CloseLink(const std::string& why);
  // Bytes read from the peer and not yet handled: message bodies waiting, the part of a frame
  // still arriving and what Qt has taken from the kernel (tests).
  std::size_t heldBytes() const;
  // The link now up, or the last one once it has ended (0 before the first): a number of its
  // own for every link this process begins, so whoever acts for a link can tell that it is
  // still the one up. A socket that silently takes the place of a link in its handshake carries
  // that link on.
  uint64_t linkId() const { return linkId_; }
  // The link the message being raised belongs to, in the handler of OnMsgReceived: a notice
  // that a link ended carries the number of the link that ended.
  uint64_t messageLink() const { return messageLink_; }

 protected:
  // Takes over a socket (connected or connecting) and follows it; with `deadline` the
  // connect-request time-out starts now, whether or not it is connected yet. An earlier link
  // goes without notice. `newLink` gives it a link number of its own; without it, it carries on
  // the link's.
  void attach(QTcpSocket* socket, bool deadline = false, bool newLink = true);
  // Takes over a connected socket whose first messages were read elsewhere: `held` is raised
  // first, then what `reader` and the socket still hold. `announce` raises type 0 before them;
  // without it the socket silently takes the place of the link, which is still in its handshake.
  void adopt(QTcpSocket* socket, FrameReader reader, std::vector<Frame> held, bool announce);
  // Drops the socket at once, raising nothing; what it sent and is not yet handled goes too.
  void detach();
  bool connected() const;
  // A link is up whose connect request is not complete.
  bool inHandshake() const { return socket_ && inHandshake_; }
  int handshakeMs() const { return handshakeMs_; }
  int32_t sendFrame(int32_t type, const std::vector<uint8_t>& body);
  // Queues a message for delivery from the event loop.
  void raise(int32_t type, std::vector<uint8_t> body);
  QTcpSocket* socket() const { return socket_; }
  // Called after a link has ended, whoever ended it.
  virtual void linkEnded() {}
  // Called when HandshakeDone ends the handshake of the link.
  virtual void handshakeEnded() {}

 private:
  struct Queued {
    int32_t type;
    std::vector<uint8_t> body;
    bool fromPeer;   // a frame of the link, not a notice
    uint64_t link;   // the link it belongs to
  };
  struct HeldReport {
    std::vector<uint8_t> frame;
    std::string kind;   // "" = every one must arrive
  };
  void pump();
  bool holdsEnough() const;
  bool answersPileUp() const;
  bool peerHasLeft() const;
  void deliver();
  void scheduleDelivery();
  void raiseFrame(int32_t type, std::vector<uint8_t> body);
  void dropQueuedFrames();
  std::size_t unsentBytes() const;
  void sendHeldReports();
  void dropHeldReports();

  QPointer<QTcpSocket> socket_;
  FrameReader reader_;
  std::deque<Queued> queue_;
  // Frames of the link in queue_ and the bytes of their bodies. Frames of a link that ended
  // leave the queue with it, so no answer goes out on a link that did not ask.
  std::size_t queuedFrames_ = 0;
  std::size_t queuedBytes_ = 0;
  // Reading stopped at the bound; it goes on once there is room again.
  bool holdingBack_ = false;
  bool deliveryQueued_ = false;
  MsgReceived handler_;
  FrameTest unanswered_;
  // Reports of the link waiting for the peer to take what was written before them.
  std::deque<HeldReport> heldReports_;
  uint64_t linkId_ = 0;
  uint64_t messageLink_ = 0;
  std::string lastError_;
  bool inHandshake_ = false;
  int handshakeMs_ = kPeerTimeoutMs;
  int stallMs_ = kPeerTimeoutMs;
  QTimer* handshakeTimer_ = nullptr;
  QTimer* stallTimer_ = nullptr;
};

// The server's link belongs to one peer at a time, and only to a peer that has spoken: a
// connection waits beside the link (at most kMaxWaitingPeers of them) until its first message
// has come, and any one that sends nothing within the connect-request time-out is closed.
class HVX_EXPORT CSocketServer final : public SocketLink {
 public:
  explicit CSocketServer(QObject* parent = nullptr);
  ~CSocketServer() override;
  // Listens on port (1-65535) at bindAddress ("" or "::" = every interface of this computer,
  // IPv4 and IPv6; "0.0.0.0" = every IPv4 interface). 1 = listening, 0 = refused (bad port,
  // address or port in use).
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
  // Who may connect; without a filter everyone who reaches the port may. An IPv4 peer that
  // reaches a listener on "::" is shown in its IPv4 form.
  void SetPeerFilter(PeerFilter filter) { filter_ = std::move(filter); }
  // What a waiting connection must send to take the link. `opening` judges its first message
  // (without tests any message will do); one that fails it is closed unanswered. With an
  // `answer` this side speaks second: a connection that opens while the link is still in its
  // handshake is sent what the link is sent during it, and the first whose answer comes takes
  // the link's place, so a peer that opens and then says nothing keeps nobody out.
  void SetHandshake(HandshakeMessage opening, HandshakeMessage answer = {});
  // Connections waiting beside the link (tests).
  std::size_t waitingPeers() const { return waiting_.size(); }

 private:
  struct Waiting;
  void accept();
  void admit(QTcpSocket* socket, const QHostAddress& from);
  // The waiting connection that makes room for a newcomer from `from` when every slot is taken.
  Waiting* pushedOut(const QHostAddress& from) const;
  void readWaiting(Waiting* peer);
  bool judge(Waiting* peer, Frame frame);
  bool offerLink(Waiting* peer);
  void promote(Waiting* peer, std::vector<Frame> held, bool announce);
  void dropWaiting(Waiting* peer);
  std::unique_ptr<Waiting> takeWaiting(Waiting* peer);
  void forgetHandshake();
  void takeNextWaiting();
  void shortenWaits();
  void armExpiry();
  bool contestOpen() const { return (answer_.header || answer_.frame) && inHandshake(); }
  void linkEnded() override;
  void handshakeEnded() override;

  QPointer<QTcpServer> server_;
  PeerFilter filter_;
  HandshakeMessage opening_;
  HandshakeMessage answer_;
  std::vector<std::unique_ptr<Waiting>> waiting_;
  // Closes the waiting connections whose time is up.
  QTimer* expiry_ = nullptr;
  // Frames sent on the link during its handshake, for connections that open later.
  std::vector<std::vector<uint8_t>> handshakeSent_;
  std::size_t handshakeSentBytes_ = 0;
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
