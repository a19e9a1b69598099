// A connection that has not taken the link is judged by the 12-byte header of its message, on
// both sides: the tested computer listening for its controller, and HalvexDesk in server mode
// listening for a tested computer. A header no step of the handshake can carry closes the
// connection before any of its body is sent; a header that may is read on and served.
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desk/remote/cevent.h"
#include "desk/remote/cremote.h"
#include "remote_client/client_session.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/quiet_window.h"

using enum hvx::remote_codec::RemoteMsgType;
namespace codec = hvx::remote_codec;

namespace hvx::desk::remote {
namespace {

using testing::freePort;
using testing::QuietWindow;
using testing::pumpUntil;

// Longer than any wait here: a connection closed within it was closed for its header, not
// because its time ran out.
constexpr int kLongTimeoutMs = 120000;

QByteArray header(int32_t type, uint32_t length) {
  QByteArray bytes("HVXR");
  for (uint32_t v : {static_cast<uint32_t>(type), length})
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return bytes;
}

struct HeaderCase {
  const char* what;
  int32_t type;
  uint32_t length;
  bool closed;   // closed on the header; otherwise its body is sent and it is served
};

// Sends the header alone. A connection to be closed must close with nothing more sent; one to be
// kept then sends `body` (of the header's length) and must be served.
void checkHeaders(uint16_t port, const std::vector<HeaderCase>& cases,
                  const std::function<QByteArray(const HeaderCase&)>& body,
                  const std::function<bool()>& served) {
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(pumpUntil([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
    peer.write(header(c.type, c.length));
    if (c.closed) {
      EXPECT_TRUE(pumpUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }))
          << "still open with its body not sent";
      EXPECT_EQ(peer.bytesAvailable(), 0);
      continue;
    }
    peer.write(body(c));
    EXPECT_TRUE(pumpUntil(served)) << "not served";
    peer.abort();
    pumpUntil([&] { return !served(); });
  }
}

TEST(WaitingHeaders, TheTestedSideReadsOnlyAConnectRequestOfANamesLength) {
  std::ostringstream out;
  remoteclient::ClientSession::Options options;
  options.port = freePort();
  options.peerTimeoutMs = kLongTimeoutMs;
  remoteclient::ClientSession session(options, out);
  ASSERT_TRUE(session.start());
  const std::vector<HeaderCase> cases = {
      {"a status request", kMsgStatusRequest, 4, true},
      {"a configuration-file request", kMsgFileInfoRequest, 4, true},
      {"a notice", kMsgConnected, 1, true},
      {"a connect request of the longest body the wire allows", kMsgConnectRequest, 16u << 20, true},
      {"a connect request one byte longer than a name may be", kMsgConnectRequest, codec::kMaxConnectRequestBody + 1, true},
      {"a connect request with a short name", kMsgConnectRequest, 4 + 10, false},
      {"a connect request with the longest name", kMsgConnectRequest, codec::kMaxConnectRequestBody, false},
  };
  std::size_t answered = 0;
  checkHeaders(
      static_cast<uint16_t>(session.port()), cases,
      [](const HeaderCase& c) {
        const uint32_t name = c.length - 4;
        QByteArray body;
        for (int i = 0; i < 4; ++i) body.append(static_cast<char>((name >> (8 * i)) & 0xFF));
        return body + QByteArray(static_cast<qsizetype>(name), 'n');
      },
      [&] {
        const std::string printed = out.str();
        std::size_t n = 0;
        for (auto at = printed.find("-> 3 connect answer"); at != std::string::npos;
             at = printed.find("-> 3 connect answer", at + 1))
          ++n;
        if (n > answered) {
          answered = n;
          return true;
        }
        return false;
      });
  EXPECT_EQ(answered, 2u) << out.str();
  EXPECT_NE(out.str().find("closed a connection: request 22 came before the connect request"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("closed a connection: its connect request of 16777216 bytes is longer than any name"),
            std::string::npos)
      << out.str();
}

TEST(WaitingHeaders, TheControllerInServerModeReadsOnlyARequestToBeConnected) {
  QuietWindow window;
  CEvent event;
  CRemote remote(event, &window);
  remote.SocketRunMode(kServerMode);
  remote.ListenAddress("127.0.0.1");
  remote.ServerPort(freePort());
  ASSERT_TRUE(remote.StartRemote());
  remote.server()->SetTimeouts(kLongTimeoutMs, kLongTimeoutMs);
  const std::vector<HeaderCase> cases = {
      {"a connect answer before it asked", kMsgConnectResponse, 20, true},
      {"a status answer", kMsgStatusResponse, 4, true},
      {"a notice", kMsgDisconnected, 1, true},
      {"a request to be connected of the longest body the wire allows", kMsgServerRequest, 16u << 20, true},
      {"a request to be connected one byte too long", kMsgServerRequest, codec::kMaxServerRequestBody + 1, true},
      {"a request to be connected", kMsgServerRequest, codec::kMaxServerRequestBody, false},
  };
  checkHeaders(
      static_cast<uint16_t>(remote.ServerPort()), cases,
      [](const HeaderCase& c) { return QByteArray(static_cast<qsizetype>(c.length), '\0'); },
      [&] { return remote.ConnectionStatus() == kConnecting; });
  remote.StopRemote();
}

}  // namespace
}  // namespace hvx::desk::remote
