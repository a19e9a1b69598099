// A close, a drop and an answer belong to the link they were meant for. When a tested computer
// leaves in the middle of its handshake, the connection that takes the free link next is never
// told to close and never dropped for it; and a real tested computer gets through every time
// beside connections that ask to be connected and then say nothing.
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "desk/remote/cremote.h"
#include "outside/remote/halvex_remote.h"
#include "remote_codec/messages.h"
#include "runtime/clock.h"
#include "tests/desk_remote/deadline_rounds.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/desk_remote/tested_rounds.h"
#include "tests/desk_remote/warp_clock.h"

using hvx::remote_codec::kControllerVersion;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using namespace testing;

// True once a timer of `ms` started now has fired. Qt fires timers in the order they fall due,
// so one started after another and longer than it fires after it, however loaded the machine.
class Deadline {
 public:
  explicit Deadline(int ms) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { passed_ = true; });
    timer_.start(ms);
  }
  bool passed() const { return passed_; }

 private:
  QTimer timer_;
  bool passed_ = false;
};

std::vector<int32_t> subTypesOf(const FaultPeer& peer, int32_t type) {
  std::vector<int32_t> subTypes;
  for (const auto& body : peer.bodiesOf(type))
    subTypes.push_back(body.size() >= 4 ? static_cast<int32_t>(body[0] | body[1] << 8 | body[2] << 16 | body[3] << 24) : -1);
  return subTypes;
}

// The socket object names each link, so the controller can tell whether the link it heard from
// is still the one up: every message carries the number of its link, a notice that a link ended
// carries the number of the link that ended, a connection that takes the free link gets a new
// number, and one that wins the link in its handshake carries that link on.
TEST(CloseOwner, TheServerNamesEachLinkAndEveryMessageCarriesItsLinksName) {
  hvx::remote::CSocketServer server;
  std::vector<std::pair<int32_t, uint64_t>> heard;
  server.OnMsgReceived([&](int32_t type, const std::vector<uint8_t>&) { heard.emplace_back(type, server.messageLink()); });
  server.SetHandshake({nullptr, [](int32_t type, const std::vector<uint8_t>&) { return type == kMsgServerRequest; }},
                      {nullptr, [](int32_t type, const std::vector<uint8_t>&) { return type == kMsgConnectResponse; }});
  ASSERT_EQ(server.Listen(freePort(), "127.0.0.1"), 1);
  const auto port = static_cast<uint16_t>(server.port());
  const uint64_t before = server.linkId();

  FaultPeer first;
  ASSERT_TRUE(first.connectTo(port));
  first.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
  const uint64_t link = server.linkId();
  EXPECT_NE(link, before);
  EXPECT_EQ(heard, (std::vector<std::pair<int32_t, uint64_t>>{{0, link}, {kMsgServerRequest, link}}));

  // A second one hears the connect request and answers first: it carries the same link on.
  FaultPeer winner;
  ASSERT_TRUE(winner.connectTo(port));
  winner.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) winner.send(kMsgConnectResponse, le({0, 0, 0}) + str("winner"));
  };
  winner.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return server.waitingPeers() == 1; }));
  ASSERT_EQ(server.Send(kMsgConnectRequest, str("controller")), 1);
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == 3; }));
  EXPECT_EQ(heard.back(), (std::pair<int32_t, uint64_t>{kMsgConnectResponse, link}));
  EXPECT_EQ(server.linkId(), link);
  EXPECT_TRUE(pumpUntil([&] { return !first.connected(); }));

  // It leaves while a third one waits: the end is the old link's, the next link a new one.
  FaultPeer next;
  ASSERT_TRUE(next.connectTo(port));
  next.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return server.waitingPeers() == 1; }));
  winner.drop();
  ASSERT_TRUE(pumpUntil([&] { return heard.size() == 6; }));
  const uint64_t nextLink = server.linkId();
  EXPECT_NE(nextLink, link);
  EXPECT_EQ(std::vector(heard.begin() + 3, heard.end()),
            (std::vector<std::pair<int32_t, uint64_t>>{{1, link}, {0, nextLink}, {kMsgServerRequest, nextLink}}));

  // Numbers are never used twice in the process, whichever socket object gives them.
  hvx::remote::CSocketServer other;
  ASSERT_EQ(other.Listen(freePort(), "127.0.0.1"), 1);
  FaultPeer elsewhere;
  ASSERT_TRUE(elsewhere.connectTo(static_cast<uint16_t>(other.port())));
  elsewhere.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return other.hasPeer(); }));
  EXPECT_NE(other.linkId(), link);
  EXPECT_NE(other.linkId(), nextLink);
}

// The tested computer that holds the link answers the connect request and leaves when asked for
// its version. The one that waited beside it takes the free link: it is told nothing and kept,
// and its own handshake and requests after it go through.
TEST(CloseOwner, ATestedComputerThatLeavesBeforeItsVersionAnswerTakesNoOtherLinkWithIt) {
  const struct {
    const char* what;
    bool reset;   // leaves with a reset instead of a plain close
  } cases[] = {{"closes its connection", false}, {"resets its connection", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerMode server;
    ASSERT_TRUE(server.remote().StartRemote());

    FaultPeer leaving;
    FaultPeer next;
    bool nextAnswers = false;
    // The tested computer on the link answers its connect request once the one beside it has
    // heard the same request, so both are there when it leaves.
    next.onFrame = [&](const FaultPeer::Frame& f) {
      if (!nextAnswers) {
        if (f.first == kMsgConnectRequest) leaving.send(kMsgConnectResponse, le({0, 0, 0}) + str("leaving-pc"));
        return;
      }
      if (f.first == kMsgConnectRequest) next.send(kMsgConnectResponse, le({0, 0, 0}) + str("next-pc"));
      if (f.first == kMsgRegistration) next.send(kMsgRegistration, le({1, kControllerVersion}));
      if (f.first == kMsgCoreRequest) next.send(kMsgCoreResponse, le({6}));
    };
    leaving.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first != kMsgRegistration) return;
      if (c.reset) leaving.reset();
      else leaving.drop();
    };

    ASSERT_TRUE(leaving.connectTo(server.port()));
    leaving.send(kMsgServerRequest, le({0}));
    ASSERT_TRUE(pumpUntil([&] { return server.remote().ConnectionStatus() == kConnecting; }));
    ASSERT_TRUE(next.connectTo(server.port()));
    next.send(kMsgServerRequest, le({0}));
    ASSERT_TRUE(pumpUntil([&] { return server.remote().server()->waitingPeers() == 1; }));

    // What the server-request timer does: the connect request, which the waiting one hears too.
    EXPECT_FALSE(server.remote().SoftConnect()) << "the tested computer left before its version answer";
    ASSERT_EQ(next.bodiesOf(kMsgConnectRequest).size(), 1u) << "the waiting one heard the connect request";
    // Longer than a close of this side gives its peer, counted from where a close would be made.
    Deadline graceOver(2 * CRemote::kCloseGraceMs);

    // The one that waited has taken the free link and is served like any tested computer.
    ASSERT_TRUE(pumpUntil([&] { return server.remote().ConnectionStatus() == kConnecting; }));
    nextAnswers = true;
    EXPECT_TRUE(server.remote().SoftConnect());
    EXPECT_EQ(server.remote().PeerName(), "next-pc");
    ASSERT_EQ(next.bodiesOf(kMsgConnectRequest).size(), 2u);
    // A close written before its own connect request would have reached it by now.
    EXPECT_EQ(subTypesOf(next, kMsgServerResponse), std::vector<int32_t>{}) << "told to close a link it never held";

    ASSERT_TRUE(pumpUntil([&] { return graceOver.passed(); }));
    EXPECT_TRUE(next.connected()) << "dropped for the link that left";
    EXPECT_EQ(server.remote().ConnectionStatus(), kConnected);
    int32_t cores = 0;
    server.remote().GetCoreCount(cores);
    EXPECT_EQ(cores, 6);
  }
}

// Connections that each send what a tested computer sends first (type 20, sub-type 0) and then
// nothing. Each round opens again those the server has closed, without waiting on any of them.
class AskingSquatters {
 public:
  AskingSquatters(uint16_t port, int count) : port_(port), sockets_(static_cast<std::size_t>(count)) {}
  void reopen() {
    for (auto& socket : sockets_) {
      if (socket && socket->state() != QAbstractSocket::UnconnectedState) continue;
      socket = std::make_unique<QTcpSocket>();
      QTcpSocket* s = socket.get();
      QObject::connect(s, &QTcpSocket::connected, s, [s] {
        // "HVXR", type 20, length 4, sub-type 0.
        s->write(QByteArray("HVXR\x14\0\0\0\x04\0\0\0\0\0\0\0", 16));
      });
      s->connectToHost(QHostAddress::LocalHost, port_);
    }
  }
  // None of them is still connecting.
  bool settled() const {
    return std::none_of(sockets_.begin(), sockets_.end(), [](const auto& s) {
      return s->state() == QAbstractSocket::ConnectingState || s->state() == QAbstractSocket::HostLookupState;
    });
  }

 private:
  uint16_t port_;
  std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

// HalvexDesk's server mode with its server-request timer, against HalvexRemoteClient started
// again and again beside the squatters; each one is connected and then closed by this side.
// The controller keeps its answer deadline (ten seconds) in real time; a loaded machine may take
// longer than that to start the tested computer and hear it answer. So each round is timed from
// before the squatters ask again, before any deadline of the round starts, and a round that did
// not get through but took long enough for the deadline to fire is run again with the deadline
// doubled (the controller's clock slowed, its sockets' deadlines lengthened). A round fails only
// when the tested computer was sent away before the deadline could fire, or even the longest
// deadline was not enough: when a real peer is kept out.
TEST(CloseOwner, ARealTestedComputerGetsThroughEveryTimeBesideConnectionsThatAskAndSayNothing) {
  constexpr int kRounds = 20;
  constexpr int kAnswerMs = CRemote::kAnswerSeconds * 1000;
  WarpClock clock;
  struct ClockInUse {
    explicit ClockInUse(IClock* clock) { setClock(clock); }
    ~ClockInUse() { setClock(nullptr); }
  } inUse(&clock);
  for (int squatting : {9, 50}) {
    SCOPED_TRACE(std::to_string(squatting) + " connections that ask and say nothing");
    WindowedServerMode server;
    ASSERT_TRUE(server.started());
    AskingSquatters squatters(server.port(), squatting);
    int through = 0;
    std::string failures;
    for (int round = 0; round < kRounds; ++round) {
      std::string tooSlow;
      const bool ended = inRounds(kAnswerMs, [&](int deadlineMs) {
        clock.setSpeed(1, deadlineMs / kAnswerMs);
        server.remote().server()->SetTimeouts(deadlineMs, deadlineMs);
        QElapsedTimer since;
        since.start();
        const RoundsResult result = server.connectTestedComputer(1, [&] {
          squatters.reopen();
          EXPECT_TRUE(pumpUntil([&] { return squatters.settled(); }));
        });
        if (result.through == 1) {
          ++through;
          return Round::kDone;
        }
        if (!inTime(since, deadlineMs)) {
          std::cout << "round " << round << " took " << since.elapsed() << " ms and did not get through: run again"
                    << " with a deadline twice " << deadlineMs << " ms" << std::endl;
          tooSlow = result.failures;
          return Round::kTooSlow;
        }
        failures += "round " + std::to_string(round) + ", sent away within " + std::to_string(deadlineMs) +
                    " ms: " + result.failures;
        return Round::kDone;
      });
      if (!ended) failures += "round " + std::to_string(round) + ", too slow even for the longest deadline: " + tooSlow;
    }
    EXPECT_EQ(through, kRounds) << failures;
  }
}

}  // namespace
}  // namespace hvx::desk::remote
