#pragma once
// libHalvexRemote.so: the socket objects of remote mode on Qt's TCP classes. A socket server
// listens on a port and serves one peer at a time; a socket client connects to an address and
// port. Both send whole messages (a type and a body) and raise OnMsgReceived once per whole
// message received, always from the event loop, never from inside a socket's read handler.
// Types 0 (connection established) and 1 (connection closed) are raised locally with the
// one-byte body 00; they never travel on the wire. Every operation returns a 32-bit status.
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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

using MsgReceived = std::function<void(int32_t lType, const std::vector<uint8_t>& vPayload)>;

// One TCP connection carrying frames; shared by both socket objects.
class HVX_EXPORT SocketLink : public QObject {
 public:
  explicit SocketLink(QObject* parent = nullptr);
  ~SocketLink() override;

  // The handler of OnMsgReceived; an empty one drops what arrives.
  void OnMsgReceived(MsgReceived handler) { handler_ = std::move(handler); }
  // Why the last connection ended or failed ("" while none did).
  const std::string& lastError() const { return lastError_; }

 protected:
  // Takes over a socket (connected or connecting) and follows it.
  void attach(QTcpSocket* socket);
  // Drops the socket at once, raising nothing.
  void detach();
  bool connected() const;
  int32_t sendFrame(int32_t type, const std::vector<uint8_t>& body);
  // Queues a message for delivery from the event loop.
  void raise(int32_t type, std::vector<uint8_t> body);
  QTcpSocket* socket() const { return socket_; }

 private:
  void readAvailable();
  void deliver();
  void lost(const std::string& why);

  QPointer<QTcpSocket> socket_;
  FrameReader reader_;
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> queue_;
  bool deliveryQueued_ = false;
  MsgReceived handler_;
  std::string lastError_;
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

 private:
  void accept();
  QPointer<QTcpServer> server_;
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
