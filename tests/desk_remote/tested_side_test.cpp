// The tested computer's session, in this process, against the scripted controller on loopback:
// nothing is answered before the connect request, silent and stalled controllers give the slot
// back after the time-out, a controller that reconnects at once is always served, a peer's name
// is cut before it is printed, and only the controllers named may connect.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "remote_codec/messages.h"
#include "remote_client/client_session.h"
#include "tests/desk_remote/deadline_rounds.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/loopback_session.h"
#include "tests/support/temp_folder.h"

namespace hvx::remoteclient {
namespace {

namespace fs = std::filesystem;
namespace k = remote_codec;
using desk::remote::testing::earliestFiring;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::inRounds;
using desk::remote::testing::inTime;
using desk::remote::testing::Round;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;
using desk::remote::testing::operator+;

// The first time-out of the test that checks it: short enough to be waited out, and doubled
// while the machine is too slow to connect in time. The other tests keep the program's own.
constexpr int kTimeoutMs = 2000;

using desk::remote::testing::freePort;

void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

class TestedSide : public ::testing::Test {
 protected:
  void start(std::vector<QHostAddress> allowed = {}, int peerTimeoutMs = hvx::remote::kPeerTimeoutMs) {
    ClientSession::Options options;
    options.peerTimeoutMs = peerTimeoutMs;
    options.allowed = std::move(allowed);
    session_ = desk::remote::testing::loopbackSession(out_, options);
    ASSERT_NE(session_, nullptr);
    port_ = static_cast<uint16_t>(session_->port());
  }
  // Connects and completes the connect request; true when the answer (type 3) came.
  bool handshake(FaultPeer& peer, const std::string& name = "controller") {
    return desk::remote::testing::connectController(peer, *session_, name);
  }
  std::string printed() const { return out_.str(); }

  std::ostringstream out_;
  std::unique_ptr<ClientSession> session_;
  uint16_t port_ = 0;
};

// Every request the controller may send, sent before the connect request and followed at once
// by a connect request in the same write: the link is closed and nothing at all comes back.
TEST_F(TestedSide, NothingIsAnsweredBeforeTheConnectRequest) {
  start();
  const struct {
    int32_t type;
    std::vector<uint8_t> body;
  } requests[] = {
      {k::kMsgDisconnectRequest, le({0})},
      {k::kMsgComInfoRequest, le({0, 0})},
      {k::kMsgBatchTestRequest, le({1, 0}) + str("") + le({0, 0})},
      {k::kMsgTestRequest, le({1, 12, 0}) + le({2, 1, 0}) + str("/etc/hosts") + str("/tmp/x") + str("") + str("")},
      {k::kMsgExecRequest, {0}},
      {k::kMsgResumeRequest, {0}},
      {k::kMsgAbortRequest, {0}},
      {k::kMsgServerResponse, le({3, 2})},
      {k::kMsgStatusRequest, le({0})},
      {k::kMsgDriveRequest, le({3})},
      {k::kMsgNetcardRequest, {0}},
      {k::kMsgRegistration, le({0})},
      {k::kMsgFileInfoRequest, le({1})},
      {k::kMsgCleanupToolsRequest, le({1})},
      {k::kMsgCoreRequest, {0}},
      {77, le({0})},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE("type " + std::to_string(request.type));
    FaultPeer peer;
    ASSERT_TRUE(peer.connectTo(port_));
    peer.send(request.type, request.body);
    peer.send(k::kMsgConnectRequest, str("late"));
    EXPECT_TRUE(pumpUntil([&] { return !peer.connected(); })) << "the link is closed";
    pumpFor(50);
    EXPECT_TRUE(peer.received().empty()) << "answered with type " << peer.received().front().first;
  }
  EXPECT_NE(printed().find("came before the connect request"), std::string::npos);
  EXPECT_EQ(printed().find("-> "), std::string::npos) << printed();

  // After the connect request the same requests are answered.
  FaultPeer controller;
  ASSERT_TRUE(handshake(controller));
  controller.send(k::kMsgCoreRequest, {0});
  EXPECT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgCoreResponse).empty(); }));
}

TEST_F(TestedSide, SilentAndStalledControllersAreDroppedAndARealOneIsThenServed) {
  struct Case {
    const char* what;
    bool connectFirst;   // completes the connect request before it stalls
    QByteArray bytes;    // what it sends, then nothing more
  };
  const Case cases[] = {
      {"a silent socket", false, {}},
      {"half a frame header", false, QByteArray("HVXR\x02\0", 6)},
      {"half a frame after the connect request", true, QByteArray("HVXR\x16\0\0\0\x64\0\0\0abc", 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool done = inRounds(kTimeoutMs, [&](int timeoutMs) {
      start({}, timeoutMs);
      if (HasFatalFailure()) return Round::kDone;
      // Started before the session can start the time-out that drops the peer.
      QElapsedTimer since;
      since.start();
      FaultPeer stalled;
      if (c.connectFirst) {
        const bool answered = handshake(stalled);
        if (!inTime(since, timeoutMs)) return Round::kTooSlow;
        EXPECT_TRUE(answered) << printed();
        since.restart();
      } else {
        EXPECT_TRUE(stalled.connectTo(port_));
      }
      if (!c.bytes.isEmpty()) stalled.sendRaw(c.bytes);
      EXPECT_TRUE(pumpUntil([&] { return !stalled.connected(); })) << "dropped after the time-out";
      EXPECT_GE(since.elapsed(), earliestFiring(timeoutMs)) << "not dropped before the time-out";

      // A controller that sent its connect request keeps the link once the time-out has
      // passed: its answer comes back.
      FaultPeer controller;
      since.restart();
      const bool served = handshake(controller);
      if (!inTime(since, timeoutMs)) return Round::kTooSlow;
      EXPECT_TRUE(served) << printed();
      pumpUntil([&] { return since.elapsed() > timeoutMs + timeoutMs / 2; }, 2 * timeoutMs);
      controller.send(k::kMsgStatusRequest, le({0}));
      EXPECT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgStatusResponse).empty(); }));
      EXPECT_TRUE(controller.connected());
      return Round::kDone;
    });
    EXPECT_TRUE(done) << "not once connected before the time-out, even the longest";
  }
}

// While one controller holds the slot, a second one that connects meanwhile is closed.
TEST_F(TestedSide, ASecondControllerIsStillTurnedAway) {
  start();
  FaultPeer first, second;
  ASSERT_TRUE(handshake(first));
  ASSERT_TRUE(second.connectTo(port_));
  second.send(k::kMsgConnectRequest, str("second"));
  EXPECT_TRUE(pumpUntil([&] { return !second.connected(); }));
  EXPECT_TRUE(second.received().empty());
  EXPECT_TRUE(first.connected());
}

TEST_F(TestedSide, HundredReconnectsEachRightAfterACloseAreAllServed) {
  start();
  int served = 0;
  for (int i = 0; i < 100; ++i) {
    FaultPeer controller;
    if (handshake(controller, "controller-" + std::to_string(i))) ++served;
    controller.drop();   // the next one connects at once
  }
  EXPECT_EQ(served, 100) << printed();
}

TEST_F(TestedSide, AMegabyteNameIsCutBeforeItIsPrinted) {
  start();
  FaultPeer controller;
  ASSERT_TRUE(handshake(controller, std::string(1000000, 'n')));
  const std::string text = printed();
  const std::string line = "<- 2 connect request from " + std::string(252, 'n') + "...\n";
  EXPECT_NE(text.find(line), std::string::npos);
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 65536u + 64u);
}

// Only the named controller is served; another address is closed unanswered, one line each.
// 127.0.0.2 is this computer too, so the test stays on loopback.
TEST_F(TestedSide, OnlyTheAllowedAddressesAreServed) {
  start({QHostAddress("127.0.0.2")});
  const std::string refused = "refused a connection from 127.0.0.1: not named with --allow\n";
  for (int i = 1; i <= 2; ++i) {
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, port_);
    stranger.write(QByteArray("HVXR\x02\0\0\0\x05\0\0\0\x01\0\0\0s", 17));
    EXPECT_TRUE(pumpUntil([&] {
      std::size_t lines = 0;
      for (std::size_t at = printed().find(refused); at != std::string::npos; at = printed().find(refused, at + 1)) ++lines;
      return lines == static_cast<std::size_t>(i) && stranger.state() == QAbstractSocket::UnconnectedState;
    })) << printed();
    EXPECT_EQ(stranger.bytesAvailable(), 0) << "closed unanswered";
  }

  QTcpSocket allowed;
  ASSERT_TRUE(allowed.bind(QHostAddress("127.0.0.2"), 0)) << "no second loopback address here";
  allowed.connectToHost(QHostAddress::LocalHost, port_);
  ASSERT_TRUE(allowed.waitForConnected(30000));
  QByteArray frame("HVXR\x02\0\0\0\x05\0\0\0\x01\0\0\0a", 17);
  allowed.write(frame);
  allowed.flush();
  EXPECT_TRUE(pumpUntil([&] { return allowed.bytesAvailable() >= 12; }));
  const QByteArray answer = allowed.readAll();
  ASSERT_GE(answer.size(), 12);
  EXPECT_EQ(answer.left(5), QByteArray("HVXR\x03", 5));
}

// A network copy test aimed at a file that exists must neither replace nor touch it, and the
// folder must hold afterwards exactly what it held before.
TEST_F(TestedSide, CopyTestAimedAtAnExistingFileLeavesItAsItWas) {
  start();
  testsupport::TempFolder folder("hvx-copy-target");
  const std::string source = folder.path() + "/source.bin";
  const std::string target = folder.path() + "/keep.txt";
  testsupport::WriteFile(source, std::string(100000, 'S'));
  testsupport::WriteFile(target, "the user's own file\n");
  const auto entriesBefore = folder.entries();
  const auto timeBefore = fs::last_write_time(target);

  for (int32_t code : {2, 3}) {
    SCOPED_TRACE("test code " + std::to_string(code));
    FaultPeer controller;
    controller.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first == k::kMsgServerRequest) controller.send(k::kMsgServerResponse, le({3, 2}));
    };
    ASSERT_TRUE(handshake(controller));
    // One network record: code, passes, adapter, then read-in, read-out, write-in, write-out.
    const auto fields = le({code, 1, 0}) + str(source) + str(target) + str(source) + str(target);
    controller.send(k::kMsgTestRequest, le({1, 12, static_cast<int32_t>(fields.size())}) + fields);
    ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgTestResponse).empty(); }));
    controller.send(k::kMsgExecRequest, {0});
    ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgExecResponse).size() >= 2; }, 30000));
    controller.drop();
    pumpFor(50);
  }
  EXPECT_TRUE(testsupport::ReadFile(target) == "the user's own file\n") << "the file was replaced";
  EXPECT_TRUE(fs::last_write_time(target) == timeBefore) << "the file was written";
  EXPECT_EQ(folder.entries(), entriesBefore);
}

}  // namespace
}  // namespace hvx::remoteclient
