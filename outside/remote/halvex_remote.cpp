#include "outside/remote/halvex_remote.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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

// ---------------------------------------------------------------------------------------------

SocketLink::SocketLink(QObject* parent) : QObject(parent) {
  handshakeTimer_ = new QTimer(this);
  handshakeTimer_->setSingleShot(true);
  connect(handshakeTimer_, &QTimer::timeout, this, [this] { CloseLink("no connect request in time"); });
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

void SocketLink::HandshakeDone() { handshakeTimer_->stop(); }

void SocketLink::CloseLink(const std::string& why) {
  if (!socket_) return;
  lastError_ = why;
  detach();
  ++link_;   // what this link sent and is not yet raised is dropped with it
  raise(kNoticeDisconnected, kNoticeBody);
  linkEnded();
}

void SocketLink::readNow() {
  if (socket_ && socket_->bytesAvailable() > 0) readAvailable();
}

void SocketLink::attach(QTcpSocket* socket, bool deadline) {
  detach();
  socket_ = socket;
  ++link_;
  socket->setParent(this);
  reader_ = FrameReader();
  if (deadline) handshakeTimer_->start(handshakeMs_);
  // Messages are small and answered at once; keep-alive finds a peer that vanished.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    if (socket != socket_) return;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    lastError_.clear();
    raise(kNoticeConnected, kNoticeBody);
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    if (socket == socket_) readAvailable();
  });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    if (socket == socket_) lost("the peer closed the connection");
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
    if (socket == socket_) lost(socket->errorString().toStdString());
  });
}

void SocketLink::detach() {
  handshakeTimer_->stop();
  stallTimer_->stop();
  if (!socket_) return;
  QTcpSocket* old = socket_;
  socket_ = nullptr;
  old->disconnect(this);
  old->abort();
  old->deleteLater();
  // Whatever the last frames needed is given back now.
  reader_ = FrameReader();
}

bool SocketLink::connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

int32_t SocketLink::sendFrame(int32_t type, const std::vector<uint8_t>& body) {
  if (!connected()) return 0;
  const auto frame = encodeFrame(type, body);
  if (!frame) return 0;
  const qint64 written = socket_->write(reinterpret_cast<const char*>(frame->data()), static_cast<qint64>(frame->size()));
  return written == static_cast<qint64>(frame->size()) ? 1 : 0;
}

void SocketLink::readAvailable() {
  const QByteArray bytes = socket_->readAll();
  if (!reader_.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))) {
    // A peer that breaks the frame form is not talked to any further.
    lost("the peer sent a malformed message (" + reader_.error() + ")");
    return;
  }
  // A frame begun and not finished must go on arriving; each piece gives it the full time again.
  if (reader_.pending() > 0) stallTimer_->start(stallMs_);
  else stallTimer_->stop();
  while (auto frame = reader_.next()) {
    // Notices are ours alone: a peer that sends types 0 or 1 is not believed.
    if (frame->type == kNoticeConnected || frame->type == kNoticeDisconnected) continue;
    raiseFrame(frame->type, std::move(frame->body));
  }
}

void SocketLink::lost(const std::string& why) {
  if (!socket_) return;
  lastError_ = why;
  detach();
  // Frames the peer sent before it left are still raised, unless a newer link comes first.
  raise(kNoticeDisconnected, kNoticeBody);
  linkEnded();
}

void SocketLink::raiseFrame(int32_t type, std::vector<uint8_t> body) {
  queue_.push_back({type, std::move(body), link_});
  if (deliveryQueued_) return;
  deliveryQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SocketLink::raise(int32_t type, std::vector<uint8_t> body) {
  queue_.push_back({type, std::move(body), 0});
  if (deliveryQueued_) return;
  deliveryQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SocketLink::deliver() {
  deliveryQueued_ = false;
  // Frames of a link that has been replaced or that we closed have nobody left to answer.
  while (!queue_.empty() && queue_.front().link != 0 && queue_.front().link != link_) queue_.pop_front();
  if (queue_.empty()) return;
  // One message per turn of the event loop; the rest follow in later turns, so a handler
  // that pumps sees them in order.
  Queued message = std::move(queue_.front());
  queue_.pop_front();
  if (!queue_.empty()) {
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
  }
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

CSocketServer::CSocketServer(QObject* parent) : SocketLink(parent) {
  handover_ = new QTimer(this);
  handover_->setSingleShot(true);
  connect(handover_, &QTimer::timeout, this, [this] {
    // The peer in the slot is still there: the newcomer is a second controller.
    if (newcomer_) {
      newcomer_->abort();
      newcomer_->deleteLater();
      newcomer_ = nullptr;
    }
  });
}

CSocketServer::~CSocketServer() { Stop(); }

int32_t CSocketServer::Listen(int32_t port, const std::string& bindAddress) {
  if (!validPort(port)) return 0;
  QHostAddress address = QHostAddress::Any;
  if (!bindAddress.empty() && !address.setAddress(QString::fromStdString(bindAddress))) return 0;
  if (server_) {
    server_->close();
  } else {
    server_ = new QTcpServer(this);
    server_->setMaxPendingConnections(1);
    connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
  }
  return server_->listen(address, static_cast<quint16>(port)) ? 1 : 0;
}

void CSocketServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (filter_ && !filter_(socket->peerAddress())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (!connected() && !newcomer_) {
      attach(socket, true);
      raise(kNoticeConnected, {0});
      continue;
    }
    if (newcomer_) {
      // One newcomer waits at a time; later ones are turned away at once.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // The slot is held. If its peer has just closed, the end of that socket is read in this or
    // the next turn of the event loop; the newcomer waits for that instead of being refused.
    newcomer_ = socket;
    socket->setParent(this);
    handover_->start(kSlotHandoverMs);
  }
}

void CSocketServer::takeNewcomer() {
  if (!newcomer_ || connected()) return;
  handover_->stop();
  QTcpSocket* socket = newcomer_;
  newcomer_ = nullptr;
  if (socket->state() != QAbstractSocket::ConnectedState) {
    socket->deleteLater();
    return;
  }
  attach(socket, true);
  raise(kNoticeConnected, {0});
  // What it sent while it waited is already in the socket's buffer.
  readNow();
}

int32_t CSocketServer::Send(int32_t lType, const std::vector<uint8_t>& vPayload) { return sendFrame(lType, vPayload); }

int32_t CSocketServer::Stop() {
  handover_->stop();
  if (newcomer_) {
    newcomer_->abort();
    delete newcomer_.data();
  }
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

// ---------------------------------------------------------------------------------------------

CSocketClient::CSocketClient(QObject* parent) : SocketLink(parent) {}

CSocketClient::~CSocketClient() { Disconnect(); }

int32_t CSocketClient::Connect(const std::string& address, int32_t port) {
  if (!validPort(port) || !validAddress(address)) return 0;
  auto* socket = new QTcpSocket(this);
  attach(socket);
  socket->connectToHost(QString::fromStdString(address), static_cast<quint16>(port));
  return 1;
}

int32_t CSocketClient::Send(int32_t lType, const std::vector<uint8_t>& vPayload) { return sendFrame(lType, vPayload); }

int32_t CSocketClient::Disconnect() {
  detach();
  return 1;
}

}  // namespace hvx::remote
