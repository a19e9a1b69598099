// Connections from one address never push a peer from another out of the waiting slots: with
// the slots full, the one closed for a newcomer is of the address that holds most of them. So a
// flood opened again the moment it is closed keeps nobody out: a controller gets through to
// HalvexRemoteClient listening, and a real tested computer to HalvexDesk in server mode. All of
// 127/8 is loopback, so the flood comes from 127.0.0.2 and the real peer from 127.0.0.1.
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desk/remote/cremote.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"
#include "outside/remote/halvex_remote.h"
#include "platform/fakes/recording_ui.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/desk_remote/tested_rounds.h"

namespace hvx::desk::remote {
namespace {

using namespace testing;

// Twice the connections that may wait: every slot is always wanted by the flood.
constexpr int kFlood = 2 * static_cast<int>(hvx::remote::kMaxWaitingPeers);
constexpr int kRounds = 10;
// The real peer may miss a round on a machine too loaded for its answer deadlines, never more.
constexpr int kMustGetThrough = 9;

// What a tested computer sends its controller first: "HVXR", type 20, length 4, sub-type 0.
const QByteArray kAskToBeConnected("HVXR\x14\0\0\0\x04\0\0\0\0\0\0\0", 16);

// `count` connections from `from` to 127.0.0.1 at `port`, each opened again as soon as it is
// closed; each sends `opening` once connected, then nothing.
class ReconnectingFlood {
 public:
  ReconnectingFlood(const QHostAddress& from, uint16_t port, int count, QByteArray opening = {})
      : from_(from), port_(port), opening_(std::move(opening)), sockets_(static_cast<std::size_t>(count)) {
    for (std::size_t i = 0; i < sockets_.size(); ++i) open(i);
  }
  ~ReconnectingFlood() {
    for (auto& socket : sockets_) socket->disconnect();
  }
  // Connections the other side has closed so far.
  int closed() const { return closed_; }
  // Connections that came up from another address than `from`.
  int strays() const { return strays_; }

 private:
  void open(std::size_t i) {
    sockets_[i] = std::make_unique<QTcpSocket>();
    QTcpSocket* s = sockets_[i].get();
    QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
      if (s->localAddress() != from_) ++strays_;
      if (!opening_.isEmpty()) s->write(opening_);
    });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this, i, s] { reopen(i, s); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, i, s] { reopen(i, s); });
    // The source address is chosen before connecting.
    s->bind(from_, 0);
    s->connectToHost(QHostAddress::LocalHost, port_);
  }
  void reopen(std::size_t i, QTcpSocket* gone) {
    if (sockets_[i].get() != gone) return;   // a second signal of a socket already replaced
    ++closed_;
    gone->disconnect();
    sockets_[i].release()->deleteLater();
    open(i);
  }

  QHostAddress from_;
  uint16_t port_;
  QByteArray opening_;
  std::vector<std::unique_ptr<QTcpSocket>> sockets_;
  int closed_ = 0;
  int strays_ = 0;
};

const QHostAddress kFloodAddress("127.0.0.2");

// Waits until the flood has been pushed out of full slots a few times: every slot is taken.
void waitUntilTheSlotsAreFull(const ReconnectingFlood& flood) {
  ASSERT_TRUE(pumpUntil([&] { return flood.closed() >= kFlood; }, 60000)) << "the flood never filled the slots";
  EXPECT_EQ(flood.strays(), 0) << "the flood did not come from " << kFloodAddress.toString().toStdString();
}

// The socket server with its slots full: a silent peer alone at its address is the oldest of
// them, and a newcomer from the crowded address pushes out one of its own.
TEST(AddressFlood, TheConnectionPushedOutIsOneOfTheAddressHoldingMostSlots) {
  hvx::remote::CSocketServer server;
  // Longer than the test takes: no connection is closed for its silence.
  server.SetTimeouts(600000, 600000);
  ASSERT_EQ(server.Listen(freePort(), "127.0.0.1"), 1);
  const auto port = static_cast<uint16_t>(server.port());
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  auto connectFrom = [&](const QHostAddress& from) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->bind(from, 0);
    sockets.back()->connectToHost(QHostAddress::LocalHost, port);
    const std::size_t waiting = server.waitingPeers();
    return pumpUntil([&] { return server.waitingPeers() > waiting; });
  };
  ASSERT_TRUE(connectFrom(QHostAddress::LocalHost));
  QTcpSocket* lone = sockets.front().get();
  while (server.waitingPeers() < hvx::remote::kMaxWaitingPeers) ASSERT_TRUE(connectFrom(kFloodAddress));

  sockets.push_back(std::make_unique<QTcpSocket>());
  sockets.back()->bind(kFloodAddress, 0);
  sockets.back()->connectToHost(QHostAddress::LocalHost, port);
  auto closedOnes = [&] {
    return std::count_if(sockets.begin(), sockets.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(pumpUntil([&] { return closedOnes() > 0; }));
  EXPECT_EQ(lone->state(), QAbstractSocket::ConnectedState) << "the peer alone at its address was pushed out";
  EXPECT_EQ(closedOnes(), 1);
  EXPECT_EQ(server.waitingPeers(), hvx::remote::kMaxWaitingPeers);
}

// HalvexDesk's controller in client mode, started again and again against HalvexRemoteClient
// listening beside a flood of silent connections.
TEST(AddressFlood, AControllerGetsThroughToTheTestedSideBesideAFloodFromAnotherAddress) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi{ui};
  TestedComputer tested;
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  ReconnectingFlood flood(kFloodAddress, port, kFlood);
  waitUntilTheSlotsAreFull(flood);

  RemoteMode mode;
  MainWindowRemoteControls controls;
  controls.computerName = [] { return std::string("controller"); };
  MainWindowRemote window(mode, controls);
  CRemote& remote = mode.gobjRemote();
  remote.SocketRunMode(kClientMode);
  remote.ServerAddress("127.0.0.1");
  remote.ServerPort(port);
  int through = 0;
  for (int round = 0, closed = flood.closed(); round < kRounds; ++round, closed = flood.closed()) {
    // The flood goes on into every round.
    ASSERT_TRUE(pumpUntil([&] { return flood.closed() > closed; }, 60000));
    if (remote.StartRemote() && remote.ConnectionStatus() == kConnected) ++through;
    remote.StopRemote();
  }
  EXPECT_GE(through, kMustGetThrough) << tested.output();
  EXPECT_TRUE(ui.messageBoxes().empty());
}

// HalvexDesk's server mode with its server-request timer, against HalvexRemoteClient connecting
// again and again beside a flood that says nothing, or asks to be connected and then says nothing.
TEST(AddressFlood, ARealTestedComputerGetsThroughToTheControllerBesideAFloodFromAnotherAddress) {
  const struct {
    const char* what;
    QByteArray opening;
  } cases[] = {{"silent connections", {}}, {"connections that ask to be connected", kAskToBeConnected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowedServerMode server;
    ASSERT_TRUE(server.started());
    ReconnectingFlood flood(kFloodAddress, server.port(), kFlood, c.opening);
    waitUntilTheSlotsAreFull(flood);
    int closed = flood.closed();
    const RoundsResult result = server.connectTestedComputer(kRounds, [&] {
      // The flood goes on into every round.
      EXPECT_TRUE(pumpUntil([&] { return flood.closed() > closed; }, 60000));
      closed = flood.closed();
    });
    EXPECT_GE(result.through, kMustGetThrough) << result.failures;
  }
}

}  // namespace
}  // namespace hvx::desk::remote
