/*
 * Acts as a scripted peer over one Qt TCP socket at a time. listen and connectTo pass each new
 * socket to attach, which aborts any earlier one and wires that socket's reads into read and its
 * written byte counts into taken_. read splits the incoming stream into frames of a 12-byte header
 * and a body, keeps them in arrival order and hands each one to onFrame. send writes frames in the
 * same little-endian layout, and the free helpers build bodies by hand. Everything runs on the
 * event loop, which the tests drive through pumpUntil.
 */
#include "tests/desk_remote/fault_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace hvx::desk::remote::testing {

FaultPeer::FaultPeer() = default;

// Aborts the socket and then deletes it, since it was handed to this peer by an accept or a
// connect; deleting a null QPointer's data does nothing.
FaultPeer::~FaultPeer() {
  if (socket_) socket_->abort();
  delete socket_.data();
}

uint16_t FaultPeer::listen() {
  server_.listen(QHostAddress::LocalHost, 0);
  // When several connections are pending, each one replaces the one before it through attach, so
  // only the last one stays driven.
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) attach(s);
  });
  // Port 0 lets the kernel choose, and serverPort reports its choice.
  return server_.serverPort();
}

bool FaultPeer::connectTo(uint16_t port) {
  auto* socket = new QTcpSocket();
  attach(socket);
  socket->connectToHost(QHostAddress::LocalHost, port);
  return pumpUntil([this] { return connected(); });
}

void FaultPeer::attach(QTcpSocket* socket) {
  if (socket_) socket_->abort();
  socket_ = socket;
  // Bytes left from an old connection must not be taken as the start of the new stream's first
  // frame.
  pending_.clear();
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { read(); });
  // taken_ keeps counting across sockets and is never reset.
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 n) { taken_ += n; });
}

bool FaultPeer::connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void FaultPeer::send(int32_t type, const std::vector<uint8_t>& body) {
  QByteArray frame("HVXR");
  for (uint32_t v : {static_cast<uint32_t>(type), static_cast<uint32_t>(body.size())})
    for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  frame.append(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size()));
  sendRaw(frame);
}

void FaultPeer::sendRaw(const QByteArray& bytes) {
  if (!socket_) return;
  socket_->write(bytes);
  // flush hands the bytes to the kernel now instead of waiting for the event loop.
  socket_->flush();
}

void FaultPeer::drop() {
  if (socket_) socket_->abort();
}

void FaultPeer::reset() {
  if (!socket_) return;
  const linger now{1, 0};
  // A linger of zero seconds makes the close inside abort send a reset instead of an orderly
  // shutdown.
  setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  socket_->abort();
}

void FaultPeer::stopReading() {
  if (!socket_) return;
  QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
  // A one-byte read buffer keeps Qt from draining the kernel's receive buffer, so the other side's
  // data piles up there.
  socket_->setReadBufferSize(1);
}

void FaultPeer::readAgain() {
  if (!socket_) return;
  // Zero lifts the limit. The direct read below takes what already sits in Qt's buffer, because no
  // new readyRead comes for those bytes.
  socket_->setReadBufferSize(0);
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { read(); });
  read();
}

bool FaultPeer::sendWhileTaken(const QByteArray& bytes, qint64 ahead) {
  // bytesToWrite counts what still waits in Qt's own buffer and has not yet been taken by the
  // kernel.
  if (!socket_ || socket_->bytesToWrite() > ahead) return false;
  socket_->write(bytes);
  return true;
}

void FaultPeer::read() {
  const QByteArray bytes = socket_->readAll();
  receivedBytes_ += bytes.size();
  pending_.append(bytes);
  // Loops because one read can hold several frames, or the end of one frame and the start of the
  // next.
  while (pending_.size() >= 12) {
    auto at = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(pending_[i])); };
    const uint32_t length = at(8) | at(9) << 8 | at(10) << 16 | at(11) << 24;
    // A partial frame stays whole in pending_ until more bytes arrive: a length field of 10 00 00
    // 00 means 16, so 28 bytes are needed.
    if (pending_.size() < 12 + static_cast<qsizetype>(length)) return;
    Frame frame;
    frame.first = static_cast<int32_t>(at(4) | at(5) << 8 | at(6) << 16 | at(7) << 24);
    frame.second.assign(pending_.begin() + 12, pending_.begin() + 12 + length);
    pending_.remove(0, 12 + static_cast<qsizetype>(length));
    received_.push_back(frame);
    // The script may send from here, and it gets the copy already stored in received_.
    if (onFrame) onFrame(received_.back());
  }
}

std::vector<std::vector<uint8_t>> FaultPeer::bodiesOf(int32_t type) const {
  std::vector<std::vector<uint8_t>> out;
  for (const Frame& f : received_)
    if (f.first == type) out.push_back(f.second);
  return out;
}

std::vector<uint8_t> le(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}

std::vector<uint8_t> str(const std::string& ascii) {
  // Gives a length prefix and then the characters: str("ab") gives 02 00 00 00 61 62.
  std::vector<uint8_t> out = le({static_cast<int32_t>(ascii.size())});
  out.insert(out.end(), ascii.begin(), ascii.end());
  return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> copyRecord(int32_t code, const std::string& source, const std::string& destination) {
  const bool reads = code == 2;
  const auto paths = str(source) + str(destination);
  const auto none = str("") + str("");
  // Code 2 puts the two paths before two empty strings, and any other code puts them after.
  const auto fields = le({code, 1, 0}) + (reads ? paths + none : none + paths);
  return le({12, static_cast<int32_t>(fields.size())}) + fields;
}

uint16_t freePort() {
  // A port the kernel hands out for a connect or a bind to port 0 can be taken by any of the
  // tests running beside this one between our probe and the program's own listen. Ports below
  // the kernel's ephemeral range are never handed out that way; a random one of them that binds
  // now is, in practice, still free when the program asks for it.
  int low = 32768;
  // Reads the low end of the range, which is the first number in the file; if the file can't be
  // read, low stays 32768.
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
  // With low 32768, candidates run from 20768 to 32767.
  const int first = std::max(1024, low - 12000);
  static std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> port(first, std::max(first, low - 1));
  for (int attempt = 0; attempt < 200; ++attempt) {
    QTcpServer probe;
    const auto candidate = static_cast<quint16>(port(pick));
    if (probe.listen(QHostAddress::LocalHost, candidate)) return candidate;
  }
  // After 200 ports fail to bind, falls back to a port the kernel chooses.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool pumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    // Pumps for up to 20 ms per pass, and the bound is checked only between passes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace hvx::desk::remote::testing
