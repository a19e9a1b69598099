// The remote link against hostile peers on loopback: a flood from a peer that never reads is
// read no faster than it is handled and ends with the link; silent connections never keep the
// real peer out, on the tested side and on the controller in server mode; the connecting
// tested side drops a controller that says nothing or sends a notice; and "::" takes IPv4
// controllers too.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desk/remote/cremote.h"
#include "desk/remote/remote_mode.h"
#include "outside/remote/halvex_remote.h"
#include "remote_client/client_session.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"

using hvx::remote_codec::kControllerVersion;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using testing::FaultPeer;
using testing::freePort;
using testing::le;
using testing::pumpUntil;
using testing::str;
using testing::TestedComputer;
using testing::operator+;

void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

// `count` copies of one frame, as the wire carries them.
QByteArray frames(int32_t type, const std::vector<uint8_t>& body, int count) {
  QByteArray one("HVXR");
  for (uint32_t v : {static_cast<uint32_t>(type), static_cast<uint32_t>(body.size())})
    for (int i = 0; i < 4; ++i) one.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  one.append(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size()));
  return one.repeated(count);
}

// A controller that pipelines keep-alives and never reads the answers: the tested program
// stops reading once it holds enough, its memory stays near where it was, and once the
// controller has gone nothing of what it left behind is handled.
TEST(LinkLimits, AFloodFromAControllerThatNeverReadsIsHeldOffAndEndsWithTheLink) {
  TestedComputer tested;
  tested.countOnly({"<- 22 keep-alive", "-> 23 keep-alive answer"});
  tested.measureMemory();
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.start({"--listen", QString::number(port)}));
  ASSERT_FALSE(tested.line("listening on").empty()) << tested.output();

  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(kMsgConnectRequest, str("controller"));
  controller.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(kMsgStatusResponse).empty(); }, 30000));
  const long before = tested.residentKiB();
  ASSERT_GT(before, 0);

  controller.stopReading();
  const QByteArray keepAlives = frames(kMsgStatusRequest, le({0}), 4096);
  long peak = before;
  std::size_t handled = tested.count("<- 22 keep-alive");
  QElapsedTimer total, unchanged;
  total.start();
  unchanged.start();
  // The flood goes on until the program has stopped handling for five seconds (it tells what it
  // handled at least once a second): every answer stays unread, so it must stop reading once its
  // answers pile up.
  while (unchanged.elapsed() < 5000 && total.elapsed() < 120000) {
    controller.sendWhileTaken(keepAlives, 1 << 20);
    pumpFor(20);
    peak = std::max(peak, tested.residentKiB());
    if (tested.count("<- 22 keep-alive") != handled) {
      handled = tested.count("<- 22 keep-alive");
      unchanged.restart();
    }
  }
  std::cout << "handled " << handled << " keep-alives of " << controller.taken() / 16 << " sent; resident before "
            << before << " KiB, at most " << peak << " KiB" << std::endl;
  EXPECT_LT(peak - before, 32 * 1024) << "resident before " << before << " KiB, at most " << peak << " KiB";
  ASSERT_LT(total.elapsed(), 120000) << "the program never stopped taking keep-alives";
  ASSERT_GT(controller.taken() / 16, static_cast<qint64>(handled) + 1000) << "a backlog is left behind";

  controller.reset();
  ASSERT_FALSE(tested.line("controller disconnected").empty()) << tested.output();
  // The next controller's keep-alive is handled after anything the last one left behind.
  FaultPeer next;
  ASSERT_TRUE(next.connectTo(port));
  next.send(kMsgConnectRequest, str("controller"));
  next.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return !next.bodiesOf(kMsgStatusResponse).empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return tested.count("<- 22 keep-alive") > handled; })) << tested.output();
  EXPECT_EQ(tested.count("<- 22 keep-alive"), handled + 1) << "keep-alives of a link that ended were handled";
  const long after = tested.residentKiB();
  EXPECT_LT(after - before, 12 * 1024) << "resident before " << before << " KiB, after " << after << " KiB";
}

// What the controller needs of the main window, counting every message it handles.
struct CountingWindow : IRemoteWindow {
  void UpdateRemoteControls() override {}
  void SetComponentXml(const std::string&) override {}
  void EnableStatusTimer(bool enabled) override { handled += enabled ? 1 : 0; }
  void ArmServerRequestTimer() override { ++serverRequests; }
  void ArmActionTimer() override {}
  void UpdateProcessorMenu() override {}
  std::string ComputerName() override { return "controller"; }
  int handled = 0;
  int serverRequests = 0;
};

// A controller in server mode on a free loopback port.
class ServerMode {
 public:
  ServerMode() {
    remote().setWindow(&window);
    remote().SocketRunMode(kServerMode);
    remote().ListenAddress("127.0.0.1");
    remote().ServerPort(freePort());
  }
  ~ServerMode() { remote().StopRemote(); }
  CRemote& remote() { return mode_.gobjRemote(); }
  uint16_t port() { return static_cast<uint16_t>(remote().ServerPort()); }
  CountingWindow window;

 private:
  RemoteMode mode_;
};

// A tested computer that asks to be connected and answers the connect request as `name`.
void actAsTestedComputer(FaultPeer& peer, const std::string& name) {
  peer.onFrame = [&peer, name](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str(name));
    if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, kControllerVersion}));
  };
}

// A tested computer that sends unasked answers and never reads: the controller holds no more
// than its bound of them, and once the peer has gone it works through none of the rest.
TEST(LinkLimits, AFloodFromATestedComputerIsReadNoFasterThanTheControllerHandlesIt) {
  ServerMode server;
  ASSERT_TRUE(server.remote().StartRemote());
  FaultPeer tested;
  actAsTestedComputer(tested, "tested-pc");
  ASSERT_TRUE(tested.connectTo(server.port()));
  tested.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return server.remote().ConnectionStatus() == kConnecting; }));
  ASSERT_TRUE(server.remote().SoftConnect());

  tested.stopReading();
  const QByteArray answers = frames(kMsgStatusResponse, std::vector<uint8_t>(4096, 0), 64);
  const std::size_t bound = hvx::remote::kMaxHeldBytes + static_cast<std::size_t>(hvx::remote::kSocketReadBuffer) + 64 * 1024;
  std::size_t mostHeld = 0;
  QElapsedTimer total;
  total.start();
  while (tested.taken() < 64ll * 1024 * 1024 && total.elapsed() < 120000) {
    tested.sendWhileTaken(answers, 1 << 20);
    QCoreApplication::processEvents();
    mostHeld = std::max(mostHeld, server.remote().server()->heldBytes());
  }
  EXPECT_GE(tested.taken(), 64ll * 1024 * 1024) << "the flood was held up";
  EXPECT_LE(mostHeld, bound) << "held " << mostHeld << " bytes unhandled";
  EXPECT_EQ(server.remote().ConnectionStatus(), kConnected);
  const int handledBefore = server.window.handled;
  const qint64 sent = tested.taken() / (4096 + 12);
  ASSERT_GT(sent, handledBefore + 100) << "a backlog is left behind";

  tested.reset();
  ASSERT_TRUE(pumpUntil([&] { return server.remote().ConnectionStatus() == kListening; }, 30000));
  EXPECT_EQ(server.remote().server()->heldBytes(), 0u);
  // The next tested computer's request is handled after anything the last one left behind;
  // it and the notice that it connected are two messages more.
  const int armed = server.window.serverRequests;
  FaultPeer next;
  ASSERT_TRUE(next.connectTo(server.port()));
  next.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return server.window.serverRequests > armed; }));
  // The notice that the link ended is one of them.
  EXPECT_LT(server.window.handled - handledBefore - 2, 32) << "messages of a link that ended were handled";
}

// A local process keeps silent connections open, reopening each one as soon as it is closed.
class Squatters {
 public:
  // `asks`: each connection first sends what a tested computer sends the controller (type 20,
  // sub-type 0), then nothing.
  Squatters(uint16_t port, int count, bool asks) : port_(port), asks_(asks) {
    for (int i = 0; i < count; ++i) peers_.push_back(std::make_unique<FaultPeer>());
    keepOpen();
  }
  void keepOpen() {
    for (auto& peer : peers_) {
      if (peer->connected()) continue;
      peer = std::make_unique<FaultPeer>();
      if (peer->connectTo(port_) && asks_) peer->send(kMsgServerRequest, le({0}));
    }
  }

 private:
  uint16_t port_;
  bool asks_;
  std::vector<std::unique_ptr<FaultPeer>> peers_;
};

struct SquatCase {
  const char* what;
  int count;
  bool asks;
};

TEST(LinkLimits, SilentConnectionsNeverKeepAControllerFromTheTestedSide) {
  const SquatCase cases[] = {
      {"two silent connections", 2, false},
      {"more silent connections than may wait", 12, false},
  };
  for (const SquatCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    remoteclient::ClientSession::Options options;
    options.port = freePort();
    // Longer than a round may take: a connection that held the slot until its time-out would
    // keep the controller out of the round.
    options.peerTimeoutMs = 60000;
    remoteclient::ClientSession session(options, out);
    ASSERT_TRUE(session.start());
    Squatters squatters(options.port, c.count, c.asks);
    int served = 0;
    for (int round = 0; round < 5; ++round) {
      squatters.keepOpen();
      FaultPeer controller;
      ASSERT_TRUE(controller.connectTo(options.port));
      controller.send(kMsgConnectRequest, str("controller"));
      if (pumpUntil([&] {
            squatters.keepOpen();
            return !controller.bodiesOf(kMsgConnectResponse).empty();
          }, 20000))
        ++served;
      controller.drop();
    }
    EXPECT_EQ(served, 5) << out.str();
  }
}

TEST(LinkLimits, SilentConnectionsNeverKeepATestedComputerFromTheController) {
  const SquatCase cases[] = {
      {"two silent connections", 2, false},
      {"two connections that ask to be connected and then say nothing", 2, true},
      {"more silent connections than may wait", 12, false},
  };
  for (const SquatCase& c : cases) {
    SCOPED_TRACE(c.what);
    ServerMode server;
    ASSERT_TRUE(server.remote().StartRemote());
    server.remote().server()->SetTimeouts(60000, 60000);
    Squatters squatters(server.port(), c.count, c.asks);
    int served = 0;
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      squatters.keepOpen();
      FaultPeer tested;
      const std::string name = "tested-pc-" + std::to_string(round);
      actAsTestedComputer(tested, name);
      ASSERT_TRUE(tested.connectTo(server.port()));
      tested.send(kMsgServerRequest, le({0}));
      // What the server-request timer does: the connect request, once a peer has asked.
      ASSERT_TRUE(pumpUntil([&] {
        squatters.keepOpen();
        return server.remote().ConnectionStatus() == kConnecting;
      }, 20000));
      if (server.remote().SoftConnect() && server.remote().PeerName() == name) ++served;
      tested.drop();
      ASSERT_TRUE(pumpUntil([&] { return server.remote().ConnectionStatus() != kConnected; }, 20000));
    }
    EXPECT_EQ(served, 5);
  }
}

// The tested side that connects to its controller waits for the connect request no longer than
// a listening one does, and a notice from the wire ends the link.
TEST(LinkLimits, TheConnectingSideDropsAControllerThatSaysNothingOrSendsANotice) {
  const struct {
    const char* what;
    int32_t reply;   // sent in answer to its request to be connected; -1 nothing
    const char* says;
  } cases[] = {
      {"silent", -1, "controller disconnected (no connect request in time)"},
      {"type 0", 0, "controller disconnected (the peer sent a message of type 0, which never travels on the link)"},
      {"type 1", 1, "controller disconnected (the peer sent a message of type 1, which never travels on the link)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPeer controller;
    const uint16_t port = controller.listen();
    controller.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first == kMsgServerRequest && c.reply >= 0) controller.send(c.reply, {0});
    };
    TestedComputer tested;
    ASSERT_TRUE(tested.start({"--connect", QString("127.0.0.1:%1").arg(port)}));
    EXPECT_EQ(tested.line("controller disconnected"), c.says) << tested.output();
    EXPECT_TRUE(tested.finished(20000));
  }
}

// The listening side: a notice from the wire ends even a link whose connect request is done.
TEST(LinkLimits, ANoticeFromTheWireEndsAnEstablishedLink) {
  std::ostringstream out;
  remoteclient::ClientSession::Options options;
  options.port = freePort();
  remoteclient::ClientSession session(options, out);
  ASSERT_TRUE(session.start());
  for (int32_t notice : {0, 1}) {
    FaultPeer controller;
    ASSERT_TRUE(controller.connectTo(options.port));
    controller.send(kMsgConnectRequest, str("controller"));
    ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(kMsgConnectResponse).empty(); }));
    controller.send(notice, {0});
    controller.send(kMsgCoreRequest, {0});
    EXPECT_TRUE(pumpUntil([&] { return !controller.connected(); })) << "type " << notice;
    EXPECT_TRUE(controller.bodiesOf(kMsgCoreResponse).empty());
  }
  EXPECT_NE(out.str().find("controller disconnected (the peer sent a message of type 1, which never travels on the link)"),
            std::string::npos)
      << out.str();
}

// A port free on every interface, for a listener on "::".
uint16_t freePortEverywhere() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

bool ipv6Loopback() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// "::" listens for IPv4 and IPv6 controllers alike; --allow still tells them apart, and an
// IPv4 peer is named in its IPv4 form.
TEST(LinkLimits, ListeningOnDoubleColonTakesIPv4AndIPv6Controllers) {
  const struct {
    const char* allowed;
    QHostAddress from;
    bool served;
  } cases[] = {
      {"127.0.0.1", QHostAddress::LocalHost, true},
      {"127.0.0.2", QHostAddress::LocalHost, false},
      {"::1", QHostAddress::LocalHostIPv6, true},
      {"127.0.0.2", QHostAddress::LocalHostIPv6, false},
  };
  const bool hasIPv6 = ipv6Loopback();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("allowed ") + c.allowed + ", from " + c.from.toString().toStdString());
    if (c.from.protocol() == QAbstractSocket::IPv6Protocol && !hasIPv6) continue;   // no IPv6 loopback here
    std::ostringstream out;
    remoteclient::ClientSession::Options options;
    options.address = "::";
    options.port = freePortEverywhere();
    options.allowed = {QHostAddress(QString::fromLatin1(c.allowed))};
    remoteclient::ClientSession session(options, out);
    ASSERT_TRUE(session.start());
    EXPECT_NE(out.str().find("listening on :: port " + std::to_string(options.port)), std::string::npos);

    QTcpSocket controller;
    controller.connectToHost(c.from, options.port);
    controller.write(frames(kMsgConnectRequest, str("controller"), 1));
    if (c.served) {
      EXPECT_TRUE(pumpUntil([&] { return controller.bytesAvailable() >= 12; }));
      EXPECT_EQ(controller.read(5), QByteArray("HVXR\x03", 5));
    } else {
      EXPECT_TRUE(pumpUntil([&] { return controller.state() == QAbstractSocket::UnconnectedState; }));
      EXPECT_EQ(controller.bytesAvailable(), 0);
      const std::string refused = "refused a connection from " + c.from.toString().toStdString() + ": not named with --allow";
      EXPECT_NE(out.str().find(refused), std::string::npos) << out.str();
    }
  }
  if (!hasIPv6) GTEST_SKIP() << "IPv4 cases ran; this computer has no IPv6 loopback";
}

}  // namespace
}  // namespace hvx::desk::remote
