// CSocketServer: one link, and the connections that wait beside it until they have spoken.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "outside/remote/halvex_remote.h"
#include "outside/remote/socket_setup.h"

namespace hvx::remote {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes of frames sent during a link's handshake that are kept for connections opening later;
// a handshake is a few small messages.
constexpr std::size_t kMaxHandshakeLog = 64u * 1024u;

bool passesHeader(const HandshakeMessage& message, const FrameHeader& header) {
  return !isNotice(header.type) && (!message.header || message.header(header.type, header.length));
}

bool passesFrame(const HandshakeMessage& message, const Frame& frame) {
  return !isNotice(frame.type) && (!message.frame || message.frame(frame.type, frame.body));
}

// An IPv4 peer of a listener on "::" arrives as ::ffff:a.b.c.d; it is shown as a.b.c.d.
QHostAddress plainAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

// A connection that has not taken the link. Until its first message it is read only for that
// message; after it, only while it is in the contest for a link still in its handshake. It is
// never read beyond the message now arriving, whose header is judged before its body is read.
struct CSocketServer::Waiting {
  QTcpSocket* socket = nullptr;
  QHostAddress from;   // the peer's address, in the form the filter judged
  FrameReader reader;
  bool opened = false;
  Frame opening;
  Clock::time_point until;
};

CSocketServer::CSocketServer(QObject* parent) : SocketLink(parent) {
  expiry_ = new QTimer(this);
  expiry_->setSingleShot(true);
  connect(expiry_, &QTimer::timeout, this, [this] {
    const auto now = Clock::now();
    std::vector<Waiting*> late;
    for (const auto& peer : waiting_)
      if (peer->until <= now) late.push_back(peer.get());
    for (Waiting* peer : late) dropWaiting(peer);
    armExpiry();
  });
}

CSocketServer::~CSocketServer() { Stop(); }

int32_t CSocketServer::Listen(int32_t port, const std::string& bindAddress) {
  if (!validPort(port)) return 0;
  QHostAddress address = QHostAddress::Any;
  if (!bindAddress.empty() && !address.setAddress(QString::fromStdString(bindAddress))) return 0;
  // "::" is every interface: Qt's dual-stack address also takes IPv4 peers, where "::" alone
  // would take IPv6 ones only.
  if (address == QHostAddress(QHostAddress::AnyIPv6)) address = QHostAddress::Any;
  if (server_) {
    server_->close();
  } else {
    server_ = new QTcpServer(this);
    server_->setMaxPendingConnections(1);
    connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
  }
  return server_->listen(address, static_cast<quint16>(port)) ? 1 : 0;
}

void CSocketServer::SetHandshake(HandshakeMessage opening, HandshakeMessage answer) {
  opening_ = std::move(opening);
  answer_ = std::move(answer);
}

void CSocketServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    const QHostAddress from = plainAddress(socket->peerAddress());
    if (filter_ && !filter_(from)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    admit(socket, from);
  }
}

CSocketServer::Waiting* CSocketServer::pushedOut(const QHostAddress& newcomer) const {
  // Slots held by an address, the newcomer's counted with it.
  auto held = [&](const QHostAddress& address) {
    const auto n = std::count_if(waiting_.begin(), waiting_.end(), [&](const auto& p) { return p->from == address; });
    return static_cast<std::size_t>(n) + (address == newcomer ? 1 : 0);
  };
  std::size_t most = held(newcomer);
  for (const auto& p : waiting_) most = std::max(most, held(p->from));
  // Connections of an address holding most of the slots; a peer alone at its address is one of
  // them only when every address holds a single slot.
  auto crowded = [&](const auto& p) { return held(p->from) == most; };
  // A real peer speaks as soon as it is connected, so the oldest one still silent is the one
  // to go; only when every one has spoken does the oldest of them make room.
  auto victim = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& p) { return crowded(p) && !p->opened; });
  if (victim == waiting_.end()) victim = std::find_if(waiting_.begin(), waiting_.end(), crowded);
  return victim != waiting_.end() ? victim->get() : nullptr;
}

void CSocketServer::admit(QTcpSocket* socket, const QHostAddress& from) {
  if (waiting_.size() >= kMaxWaitingPeers) dropWaiting(pushedOut(from));
  auto owned = std::make_unique<Waiting>();
  Waiting* peer = owned.get();
  peer->socket = socket;
  peer->from = from;
  peer->until = Clock::now() + std::chrono::milliseconds(handshakeMs());
  socket->setParent(this);
  prepareSocket(socket);
  waiting_.push_back(std::move(owned));
  connect(socket, &QTcpSocket::readyRead, this, [this, peer] { readWaiting(peer); });
  connect(socket, &QTcpSocket::disconnected, this, [this, peer] { dropWaiting(peer); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, peer](QAbstractSocket::SocketError) { dropWaiting(peer); });
  armExpiry();
  readWaiting(peer);
}

void CSocketServer::readWaiting(Waiting* peer) {
  for (;;) {
    if (peer->opened && !contestOpen()) return;   // what it sends next waits for the link
    if (auto frame = peer->reader.next()) {
      if (!judge(peer, std::move(*frame))) return;
      continue;
    }
    char chunk[16 * 1024];
    const std::size_t want = std::min(peer->reader.missing(), sizeof chunk);
    const qint64 got = peer->socket->read(chunk, static_cast<qint64>(want));
    if (got <= 0) return;
    if (!peer->reader.feed(reinterpret_cast<const uint8_t*>(chunk), static_cast<std::size_t>(got))) {
      dropWaiting(peer);
      return;
    }
    // Exactly the header has come (a body is at least one byte): a message that no step of the
    // handshake can be, or longer than one can need, goes before its body is read.
    const auto header = peer->reader.header();
    if (header && peer->reader.pending() == kFrameHeaderSize &&
        !passesHeader(peer->opened ? answer_ : opening_, *header)) {
      dropWaiting(peer);
      return;
    }
  }
}

// False when the connection is gone: closed, or now the link.
bool CSocketServer::judge(Waiting* peer, Frame frame) {
  if (!peer->opened) {
    if (!passesFrame(opening_, frame)) {
      dropWaiting(peer);
      return false;
    }
    peer->opened = true;
    peer->opening = std::move(frame);
    return offerLink(peer);
  }
  // In the contest only the answer may follow the opening.
  if (contestOpen() && passesFrame(answer_, frame)) {
    std::vector<Frame> held;
    held.push_back(std::move(frame));
    promote(peer, std::move(held), false);
  } else {
    dropWaiting(peer);
  }
  return false;
}

bool CSocketServer::offerLink(Waiting* peer) {
  if (!socket()) {
    std::vector<Frame> held;
    held.push_back(std::move(peer->opening));
    promote(peer, std::move(held), true);
    return false;
  }
  if (contestOpen()) {
    // It hears what the link has been told so far, and everything after, until one answers.
    for (const auto& frame : handshakeSent_)
      peer->socket->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    return true;
  }
  // The link is held. If its peer has just closed, the end of that socket is read in this or
  // the next turn of the event loop; the newcomer waits for that instead of being refused.
  if (!inHandshake()) shortenWaits();
  return true;
}

void CSocketServer::promote(Waiting* peer, std::vector<Frame> held, bool announce) {
  std::unique_ptr<Waiting> owned = takeWaiting(peer);
  if (!owned) return;
  if (announce) forgetHandshake();
  adopt(owned->socket, std::move(owned->reader), std::move(held), announce);
  armExpiry();
  // Connections that opened meanwhile may now be in the contest for this link.
  if (contestOpen()) {
    std::vector<Waiting*> opened;
    for (const auto& p : waiting_)
      if (p->opened) opened.push_back(p.get());
    for (Waiting* p : opened)
      if (std::any_of(waiting_.begin(), waiting_.end(), [p](const auto& q) { return q.get() == p; })) readWaiting(p);
  }
}

// The connection taken out of the waiting list and no longer heard by the server; null when it
// is no longer there.
std::unique_ptr<CSocketServer::Waiting> CSocketServer::takeWaiting(Waiting* peer) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [peer](const auto& p) { return p.get() == peer; });
  if (it == waiting_.end()) return nullptr;
  std::unique_ptr<Waiting> owned = std::move(*it);
  waiting_.erase(it);
  owned->socket->disconnect(this);
  return owned;
}

void CSocketServer::forgetHandshake() {
  handshakeSent_.clear();
  handshakeSentBytes_ = 0;
}

void CSocketServer::dropWaiting(Waiting* peer) {
  std::unique_ptr<Waiting> owned = takeWaiting(peer);
  if (!owned) return;
  owned->socket->abort();
  owned->socket->deleteLater();
  armExpiry();
}

void CSocketServer::linkEnded() {
  forgetHandshake();
  takeNextWaiting();
}

void CSocketServer::takeNextWaiting() {
  // The connection that opened first takes the free link.
  while (!socket()) {
    auto next = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& p) { return p->opened; });
    if (next == waiting_.end()) return;
    Waiting* peer = next->get();
    if (peer->socket->state() != QAbstractSocket::ConnectedState) {
      dropWaiting(peer);
      continue;
    }
    std::vector<Frame> held;
    held.push_back(std::move(peer->opening));
    promote(peer, std::move(held), true);
  }
}

void CSocketServer::handshakeEnded() {
  forgetHandshake();
  // The link is settled: whoever opened beside it is a second peer, kept only in case the
  // link ends at once.
  shortenWaits();
}

void CSocketServer::shortenWaits() {
  const auto handover = Clock::now() + std::chrono::milliseconds(kSlotHandoverMs);
  for (const auto& peer : waiting_)
    if (peer->opened) peer->until = std::min(peer->until, handover);
  armExpiry();
}

void CSocketServer::armExpiry() {
  if (waiting_.empty()) {
    expiry_->stop();
    return;
  }
  Clock::time_point first = waiting_.front()->until;
  for (const auto& peer : waiting_) first = std::min(first, peer->until);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  expiry_->start(static_cast<int>(std::clamp<long long>(ms + 1, 0, 1 << 30)));
}

int32_t CSocketServer::Send(int32_t lType, const std::vector<uint8_t>& vPayload) {
  const int32_t sent = sendFrame(lType, vPayload);
  if (sent == 0 || !contestOpen()) return sent;
  // The link is still in its handshake: connections in the contest hear the same.
  const auto frame = encodeFrame(lType, vPayload);
  if (!frame || handshakeSentBytes_ + frame->size() > kMaxHandshakeLog) return sent;
  handshakeSentBytes_ += frame->size();
  handshakeSent_.push_back(*frame);
  for (const auto& peer : waiting_)
    if (peer->opened) peer->socket->write(reinterpret_cast<const char*>(frame->data()), static_cast<qint64>(frame->size()));
  return sent;
}

int32_t CSocketServer::Stop() {
  expiry_->stop();
  while (!waiting_.empty()) {
    std::unique_ptr<Waiting> peer = std::move(waiting_.back());
    waiting_.pop_back();
    peer->socket->disconnect(this);
    peer->socket->abort();
    delete peer->socket;
  }
  forgetHandshake();
  detach();
  if (server_) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
  }
  return 1;
}

void CSocketServer::DropPeer(int graceMs) {
  QPointer<QTcpSocket> peer = socket();
  if (!peer) return;
  QTimer::singleShot(graceMs, this, [this, peer] {
    if (peer && peer == socket()) CloseLink("closed by this side");
  });
}

int32_t CSocketServer::port() const { return server_ && server_->isListening() ? server_->serverPort() : 0; }

}  // namespace hvx::remote
