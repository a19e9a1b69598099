// The side that connects gives up on a TCP connect that never completes within its connect
// deadline, and the allow list takes an IPv4 peer seen through an IPv6 socket as its IPv4
// address while keeping 127.0.0.1 and ::1 apart.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "outside/remote/halvex_remote.h"
#include "remote_client/client_session.h"
#include "remote_client/peer_allow_list.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"

using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using testing::earliestFiring;
using testing::freePort;
using testing::pumpUntil;
using testing::str;

// A loopback listener whose queue is full: it never accepts, its queue holds one connection,
// and the kernel drops every further connection's first packet, so their connects never end.
class FullListener {
 public:
  FullListener() {
    port_ = freePort();
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 0) != 0) return;
    // Connections are added until one stays unanswered: that one shows the queue is full. A
    // loopback connect that the kernel takes completes within the connect call itself.
    for (int i = 0; i < 8 && !full_; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(filler);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd done{filler, POLLOUT, 0};
      full_ = poll(&done, 1, 2000) == 0;
    }
  }
  ~FullListener() {
    for (int fd : fillers_) close(fd);
    if (listener_ >= 0) close(listener_);
  }
  bool full() const { return full_; }
  uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<int> fillers_;
  bool full_ = false;
};

TEST(LinkDeadline, AConnectThatNeverCompletesEndsAtTheConnectDeadline) {
  constexpr int kDeadlineMs = 2000;
  FullListener controller;
  if (!controller.full()) GTEST_SKIP() << "this kernel completes connections beyond a full listen queue";

  hvx::remote::CSocketClient client;
  std::vector<int32_t> raised;
  client.OnMsgReceived([&](int32_t type, const std::vector<uint8_t>&) { raised.push_back(type); });
  client.SetTimeouts(kDeadlineMs, kDeadlineMs);
  QElapsedTimer since;
  since.start();
  ASSERT_EQ(client.Connect("127.0.0.1", controller.port()), 1);
  ASSERT_TRUE(pumpUntil([&] { return !raised.empty(); })) << "the connect went on past 30 seconds";
  EXPECT_GE(since.elapsed(), earliestFiring(kDeadlineMs));
  EXPECT_EQ(raised, std::vector<int32_t>{hvx::remote::kNoticeDisconnected}) << "it never connected";
  EXPECT_EQ(client.lastError(), "the connection could not be made in time");
}

TEST(AllowList, AnIPv4PeerSeenThroughIPv6IsItsIPv4AddressAndNothingElseIsEqual) {
  const struct {
    const char* allowed;
    const char* peer;
    bool served;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "::ffff:127.0.0.1", true},
      {"::ffff:127.0.0.1", "127.0.0.1", true},
      {"::1", "::1", true},
      {"127.0.0.1", "::1", false},
      {"::1", "127.0.0.1", false},
      {"::1", "::ffff:127.0.0.1", false},
      {"::ffff:127.0.0.1", "::1", false},
      {"127.0.0.1", "::127.0.0.1", false},
      {"0.0.0.0", "::", false},
      {"192.168.1.20", "::ffff:192.168.1.20", true},
      {"192.168.1.20", "192.168.1.21", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("allowed ") + c.allowed + ", peer " + c.peer);
    const auto allowed = remoteclient::parseAllowList(c.allowed);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(remoteclient::peerAllowed(*allowed, QHostAddress(QString::fromLatin1(c.peer))), c.served);
  }
}

bool ipv6Loopback() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// The tested side listening on "::": a controller from ::1 is not 127.0.0.1, and the other way
// round; each is closed unanswered with one line printed.
TEST(AllowList, ListeningOnDoubleColonKeepsIPv4AndIPv6LoopbackApart) {
  if (!ipv6Loopback()) GTEST_SKIP() << "this computer has no IPv6 loopback";
  const struct {
    const char* allowed;
    QHostAddress from;
  } cases[] = {
      {"127.0.0.1", QHostAddress(QHostAddress::LocalHostIPv6)},
      {"::1", QHostAddress(QHostAddress::LocalHost)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("allowed ") + c.allowed + ", from " + c.from.toString().toStdString());
    std::ostringstream out;
    remoteclient::ClientSession::Options options;
    options.address = "::";
    options.port = freePort();
    options.allowed = {QHostAddress(QString::fromLatin1(c.allowed))};
    remoteclient::ClientSession session(options, out);
    if (!session.start()) GTEST_SKIP() << "port " << options.port << " is taken on IPv6: " << out.str();

    QTcpSocket controller;
    controller.connectToHost(c.from, static_cast<quint16>(options.port));
    const std::vector<uint8_t> name = str("controller");
    QByteArray request("HVXR\x02\0\0\0", 8);
    for (int i = 0; i < 4; ++i) request.append(static_cast<char>((name.size() >> (8 * i)) & 0xFF));
    request.append(reinterpret_cast<const char*>(name.data()), static_cast<qsizetype>(name.size()));
    controller.write(request);
    EXPECT_TRUE(pumpUntil([&] { return controller.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(controller.bytesAvailable(), 0);
    const std::string refused = "refused a connection from " + c.from.toString().toStdString() + ": not named with --allow";
    EXPECT_NE(out.str().find(refused), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace hvx::desk::remote
