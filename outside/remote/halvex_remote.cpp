#include "outside/remote/halvex_remote.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace hvx::remote {
namespace {

const std::vector<uint8_t> kNoticeBody{0};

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

SocketLink::SocketLink(QObject* parent) : QObject(parent) {}

SocketLink::~SocketLink() {
  handler_ = nullptr;
  detach();
}

void SocketLink::attach(QTcpSocket* socket) {
  detach();
  socket_ = socket;
  socket->setParent(this);
  reader_ = FrameReader();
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
  if (!socket_) return;
  QTcpSocket* old = socket_;
  socket_ = nullptr;
  old->disconnect(this);
  old->abort();
  old->deleteLater();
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
  while (auto frame = reader_.next()) {
    // Notices are ours alone: a peer that sends types 0 or 1 is not believed.
    if (frame->type == kNoticeConnected || frame->type == kNoticeDisconnected) continue;
    raise(frame->type, std::move(frame->body));
  }
}

void SocketLink::lost(const std::string& why) {
  if (!socket_) return;
  lastError_ = why;
  detach();
  raise(kNoticeDisconnected, kNoticeBody);
}

void SocketLink::raise(int32_t type, std::vector<uint8_t> body) {
  queue_.emplace_back(type, std::move(body));
  if (deliveryQueued_) return;
  deliveryQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SocketLink::deliver() {
  deliveryQueued_ = false;
  if (queue_.empty()) return;
  // One message per turn of the event loop; the rest follow in later turns, so a handler
  // that pumps sees them in order.
  auto message = std::move(queue_.front());
  queue_.pop_front();
  if (!queue_.empty()) {
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
  }
  if (handler_) {
    MsgReceived handler = handler_;   // the handler may replace or release ours
    handler(message.first, message.second);
  }
}

// ---------------------------------------------------------------------------------------------

CSocketServer::CSocketServer(QObject* parent) : SocketLink(parent) {}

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
    if (connected()) {
      // One peer at a time: a second one is turned away at once.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    attach(socket);
    raise(kNoticeConnected, {0});
  }
}

int32_t CSocketServer::Send(int32_t lType, const std::vector<uint8_t>& vPayload) { return sendFrame(lType, vPayload); }

int32_t CSocketServer::Stop() {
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
    if (peer && peer == socket()) {
      detach();
      raise(kNoticeDisconnected, {0});
    }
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
