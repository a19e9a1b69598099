#include "outside/remote/halvex_remote.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "outside/remote/socket_setup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hvx::remote {
namespace {

const std::vector<uint8_t> kNoticeBody{0};
// A body this large is followed by handing freed memory back to the system.
constexpr std::size_t kLargeBody = 1u << 20;

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Link numbers are unique in the process, so a number kept from one socket object never names
// a link of another.
uint64_t nextLinkId() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

bool validPort(int64_t port) { return port >= 1 && port <= 65535; }

bool validAddress(const std::string& address) {
  if (address.empty() || address.size() > 253) return false;
  QHostAddress ip;
  if (ip.setAddress(QString::fromStdString(address))) return true;
  // A host name: labels of letters, digits and '-', separated by dots.
  std::size_t label = 0;
  for (std::size_t i = 0; i <= address.size(); ++i) {
    const char c = i < address.size() ? address[i] : '.';
    if (c == '.') {
      if (label == 0 || label > 63 || address[i - 1] == '-' || address[i - label] == '-') return false;
      label = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

void prepareSocket(QTcpSocket* socket) {
  // Messages are small and answered at once; keep-alive finds a peer that vanished.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  // Without a bound Qt would take everything the kernel holds, however much the peer sends.
  socket->setReadBufferSize(kSocketReadBuffer);
  // Left to itself the kernel grows a socket's send buffer to megabytes for a peer that reads
  // nothing, past every bound this side keeps on what waits for the peer.
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketSendBuffer);
}

bool isNotice(int32_t type) { return type == kNoticeConnected || type == kNoticeDisconnected; }

std::string noticeFromPeer(int32_t type) {
  return "the peer sent a message of type " + std::to_string(type) + ", which never travels on the link";
}

// ---------------------------------------------------------------------------------------------

SocketLink::SocketLink(QObject* parent) : QObject(parent) {
  handshakeTimer_ = new QTimer(this);
  handshakeTimer_->setSingleShot(true);
  connect(handshakeTimer_, &QTimer::timeout, this, [this] {
    CloseLink(connected() ? "no connect request in time" : "the connection could not be made in time");
  });
  stallTimer_ = new QTimer(this);
  stallTimer_->setSingleShot(true);
  connect(stallTimer_, &QTimer::timeout, this,
          [this] { CloseLink("the peer stopped in the middle of a message"); });
}

SocketLink::~SocketLink() {
  handler_ = nullptr;
  detach();
}

void SocketLink::SetTimeouts(int handshakeMs, int stallMs) {
  handshakeMs_ = handshakeMs;
  stallMs_ = stallMs;
}

void SocketLink::HandshakeDone() {
  handshakeTimer_->stop();
  if (!inHandshake()) return;
  inHandshake_ = false;
  handshakeEnded();
}

void SocketLink::CloseLink(const std::string& why) {
  if (!socket_) return;
  lastError_ = why;
  detach();
  raise(kNoticeDisconnected, kNoticeBody);
  linkEnded();
}

std::size_t SocketLink::heldBytes() const {
  const qint64 inQt = socket_ ? socket_->bytesAvailable() : 0;
  return queuedBytes_ + reader_.pending() + static_cast<std::size_t>(inQt > 0 ? inQt : 0);
}

void SocketLink::attach(QTcpSocket* socket, bool deadline, bool newLink) {
  detach();
  if (newLink) linkId_ = nextLinkId();
  socket_ = socket;
  socket->setParent(this);
  reader_ = FrameReader();
  inHandshake_ = true;
  prepareSocket(socket);
  // A TCP connect that never completes (a listener whose queue is full) counts against the
  // same deadline as a connect request that never comes.
  if (deadline) handshakeTimer_->start(handshakeMs_);
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    if (socket != socket_) return;
    prepareSocket(socket);
    lastError_.clear();
    raise(kNoticeConnected, kNoticeBody);
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    if (socket == socket_) pump();
  });
  // The peer took some of our bytes: reading, and handling what it asked, may go on if they
  // were held back for them.
  connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
    if (socket != socket_) return;
    sendHeldReports();
    if (holdingBack_) pump();
    if (socket == socket_ && !queue_.empty()) scheduleDelivery();
  });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    if (socket == socket_) CloseLink("the peer closed the connection");
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
    if (socket == socket_) CloseLink(socket->errorString().toStdString());
  });
}

void SocketLink::adopt(QTcpSocket* socket, FrameReader reader, std::vector<Frame> held, bool announce) {
  attach(socket, true, announce);
  reader_ = std::move(reader);
  if (announce) raise(kNoticeConnected, kNoticeBody);
  for (Frame& frame : held) raiseFrame(frame.type, std::move(frame.body));
  pump();
}

void SocketLink::detach() {
  handshakeTimer_->stop();
  stallTimer_->stop();
  inHandshake_ = false;
  holdingBack_ = false;
  dropQueuedFrames();
  dropHeldReports();
  if (!socket_) return;
  QTcpSocket* old = socket_;
  socket_ = nullptr;
  old->disconnect(this);
  old->abort();
  old->deleteLater();
  // Whatever the last frames needed is given back now.
  reader_ = FrameReader();
}

void SocketLink::dropQueuedFrames() {
  if (queuedFrames_ == 0) return;
  const bool large = queuedBytes_ >= kLargeBody;
  std::erase_if(queue_, [](const Queued& q) { return q.fromPeer; });
  queuedFrames_ = 0;
  queuedBytes_ = 0;
  if (large) releaseFreedMemory();
}

bool SocketLink::connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

int32_t SocketLink::sendFrame(int32_t type, const std::vector<uint8_t>& body) {
  if (!connected()) return 0;
  const auto frame = encodeFrame(type, body);
  if (!frame) return 0;
  const qint64 written = socket_->write(reinterpret_cast<const char*>(frame->data()), static_cast<qint64>(frame->size()));
  return written == static_cast<qint64>(frame->size()) ? 1 : 0;
}

bool SocketLink::holdsEnough() const {
  // While answers pile up, reading goes on only to find the messages that are never answered.
  return queuedFrames_ >= kMaxHeldFrames || queuedBytes_ >= kMaxHeldBytes || (answersPileUp() && !unanswered_);
}

std::size_t SocketLink::unsentBytes() const {
  const qint64 waiting = socket_ ? socket_->bytesToWrite() : 0;
  return static_cast<std::size_t>(waiting > 0 ? waiting : 0);
}

bool SocketLink::answersPileUp() const { return unsentBytes() >= kMaxUnsentBytes; }

bool SocketLink::SendReport(uint64_t link, int32_t type, const std::vector<uint8_t>& body, const std::string& kind) {
  if (link != linkId_ || !connected()) return false;
  auto frame = encodeFrame(type, body);
  if (!frame) return false;
  sendHeldReports();
  if (heldReports_.empty() && unsentBytes() < kMaxUnsentReportBytes) {
    const auto size = static_cast<qint64>(frame->size());
    return socket_->write(reinterpret_cast<const char*>(frame->data()), size) == size;
  }
  // The newest of a kind is all the peer needs of it; it goes where the newest one stands.
  if (!kind.empty()) {
    const auto older = std::find_if(heldReports_.begin(), heldReports_.end(),
                                    [&](const HeldReport& held) { return held.kind == kind; });
    if (older != heldReports_.end()) heldReports_.erase(older);
  }
  heldReports_.push_back({std::move(*frame), kind});
  return true;
}

void SocketLink::sendHeldReports() {
  while (!heldReports_.empty() && connected() && unsentBytes() < kMaxUnsentReportBytes) {
    const std::vector<uint8_t>& frame = heldReports_.front().frame;
    socket_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    heldReports_.pop_front();
  }
}

void SocketLink::dropHeldReports() { heldReports_.clear(); }

void SocketLink::pump() {
  bool gotBytes = false;
  while (socket_) {
    // Frames already split off go first, as far as there is room for them.
    while (!holdsEnough()) {
      auto frame = reader_.next();
      if (!frame) break;
      // Notices are ours alone: a peer that sends one is not talked to any further.
      if (isNotice(frame->type)) {
        CloseLink(noticeFromPeer(frame->type));
        return;
      }
      raiseFrame(frame->type, std::move(frame->body));
    }
    if (holdsEnough()) break;
    char chunk[16 * 1024];
    const qint64 got = socket_->read(chunk, sizeof chunk);
    if (got <= 0) break;
    gotBytes = true;
    if (!reader_.feed(reinterpret_cast<const uint8_t*>(chunk), static_cast<std::size_t>(got))) {
      // A peer that breaks the frame form is not talked to any further.
      CloseLink("the peer sent a malformed message (" + reader_.error() + ")");
      return;
    }
  }
  if (!socket_) return;
  holdingBack_ = holdsEnough();
  // A frame begun and not finished must go on arriving; each piece gives it the full time
  // again. While this side holds back, the peer is not the one that stopped.
  if (reader_.pending() == 0 || holdingBack_) stallTimer_->stop();
  else if (gotBytes || !stallTimer_->isActive()) stallTimer_->start(stallMs_);
}

bool SocketLink::peerHasLeft() const {
  if (!socket_) return true;
  const qintptr fd = socket_->socketDescriptor();
  if (fd < 0) return false;
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  // A reset closes the socket at once, and an end sent after the data puts it in CLOSE_WAIT;
  // both show here while the bytes the peer sent before them still wait to be read.
  return info.tcpi_state == TCP_CLOSE || info.tcpi_state == TCP_CLOSE_WAIT;
}

void SocketLink::raiseFrame(int32_t type, std::vector<uint8_t> body) {
  ++queuedFrames_;
  queuedBytes_ += body.size();
  queue_.push_back({type, std::move(body), true, linkId_});
  scheduleDelivery();
}

void SocketLink::raise(int32_t type, std::vector<uint8_t> body) {
  queue_.push_back({type, std::move(body), false, linkId_});
  scheduleDelivery();
}

void SocketLink::scheduleDelivery() {
  if (deliveryQueued_) return;
  deliveryQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SocketLink::deliver() {
  deliveryQueued_ = false;
  // Room has been made since reading stopped: it goes on.
  if (holdingBack_ && !holdsEnough()) pump();
  if (queue_.empty()) return;
  // A peer that has left gets nothing more handled: what it sent goes with its link.
  if (queue_.front().fromPeer && peerHasLeft()) {
    CloseLink("the peer closed the connection");
    return;
  }
  // Each message handled may be answered: while the peer leaves our answers untaken, no more of
  // them are built, and only a message that is never answered goes on, out of its turn.
  // Delivery goes on from bytesWritten once the peer takes them.
  auto next = queue_.begin();
  if (next->fromPeer && answersPileUp()) {
    next = std::find_if(queue_.begin(), queue_.end(), [this](const Queued& q) {
      return q.fromPeer && unanswered_ && unanswered_(q.type, q.body);
    });
    if (next == queue_.end()) return;
  }
  // One message per turn of the event loop; the rest follow in later turns, so a handler
  // that pumps sees them in order.
  Queued message = std::move(*next);
  queue_.erase(next);
  if (message.fromPeer) {
    --queuedFrames_;
    queuedBytes_ -= message.body.size();
  }
  if (!queue_.empty() || holdingBack_) scheduleDelivery();
  messageLink_ = message.link;
  if (handler_) {
    MsgReceived handler = handler_;   // the handler may replace or release ours
    handler(message.type, message.body);
  }
  if (message.body.capacity() >= kLargeBody) {
    // The heap keeps a freed block of this size for later instead of giving it back; after a
    // large frame the program would stay tens of megabytes larger for good.
    std::vector<uint8_t>().swap(message.body);
    releaseFreedMemory();
  }
}

// ---------------------------------------------------------------------------------------------

CSocketClient::CSocketClient(QObject* parent) : SocketLink(parent) {}

CSocketClient::~CSocketClient() { Disconnect(); }

int32_t CSocketClient::Connect(const std::string& address, int32_t port) {
  if (!validPort(port) || !validAddress(address)) return 0;
  auto* socket = new QTcpSocket(this);
  // The side that connects waits for the connect request as long as a listening side does.
  attach(socket, true);
  socket->connectToHost(QString::fromStdString(address), static_cast<quint16>(port));
  return 1;
}

int32_t CSocketClient::Send(int32_t lType, const std::vector<uint8_t>& vPayload) { return sendFrame(lType, vPayload); }

int32_t CSocketClient::Disconnect() {
  detach();
  return 1;
}

}  // namespace hvx::remote
