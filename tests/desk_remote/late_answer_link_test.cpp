// A late answer belongs to the link that asked. A connect that failed on one link, by silence
// or by a drop in the middle of the handshake, never makes the controller refuse the answer
// of the next link, in client mode or in server mode.
#include <gtest/gtest.h>

#include "desk/remote/cremote.h"
#include "desk/remote/remote_mode.h"
#include "remote_codec/messages.h"
#include "runtime/clock.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/warp_clock.h"

using hvx::remote_codec::kControllerVersion;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using namespace testing;

// A tested computer that answers the handshake whenever `answers` holds.
void answerHandshake(FaultPeer& peer, const bool& answers) {
  peer.onFrame = [&peer, &answers](const FaultPeer::Frame& f) {
    if (!answers) return;
    if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str("tested-pc"));
    if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, kControllerVersion}));
  };
}

class LateAnswers : public ::testing::Test {
 protected:
  void SetUp() override { setClock(&clock_); }
  void TearDown() override {
    remote().StopRemote();
    setClock(nullptr);
  }
  CRemote& remote() { return mode_.gobjRemote(); }

  WarpClock clock_;
  RemoteMode mode_;
};

// Client mode: the first connect request goes unanswered and its wait ends; the technician
// starts again at once, and the tested computer answers on the new link.
TEST_F(LateAnswers, ClientRetryRightAfterATimedOutConnectIsAnswered) {
  FaultPeer peer;
  bool answers = false;
  answerHandshake(peer, answers);
  const auto answering = peer.onFrame;
  // The silent tested computer's connect request: its wait may now run out quickly.
  peer.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest && !answers) clock_.setSpeed(50);
    answering(f);
  };
  remote().SocketRunMode(kClientMode);
  remote().ServerAddress("127.0.0.1");
  remote().ServerPort(peer.listen());

  ASSERT_FALSE(remote().StartRemote()) << "the tested computer kept silent";
  ASSERT_EQ(peer.bodiesOf(kMsgConnectRequest).size(), 1u) << "the first attempt did ask";
  remote().StopRemote();   // as the Start command does after "Could not connect!"

  // Well within the ten seconds the first link's answer was owed.
  clock_.setSpeed(1);
  answers = true;
  EXPECT_TRUE(remote().StartRemote());
  EXPECT_EQ(remote().ConnectionStatus(), kConnected);
  EXPECT_EQ(remote().PeerName(), "tested-pc");
  EXPECT_EQ(peer.bodiesOf(kMsgConnectRequest).size(), 2u);
}

// Server mode: a tested computer drops its link in the middle of the handshake; the next one
// to connect answers and is connected, rather than refused and dropped by the server's
// deadline for silent peers.
TEST_F(LateAnswers, ServerServesTheNextTestedComputerAfterOneDroppedMidHandshake) {
  remote().ListenAddress("127.0.0.1");
  remote().ServerPort(freePort());
  ASSERT_TRUE(remote().StartRemote());
  const auto port = static_cast<uint16_t>(remote().ServerPort());

  FaultPeer dropping;
  dropping.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) dropping.drop();
  };
  ASSERT_TRUE(dropping.connectTo(port));
  dropping.send(kMsgServerRequest, le({0}));   // a tested computer asks to be connected
  ASSERT_TRUE(pumpUntil([&] { return remote().ConnectionStatus() == kConnecting; }, 20000));
  EXPECT_FALSE(remote().SoftConnect()) << "the link broke before the answer";
  ASSERT_TRUE(pumpUntil([&] { return remote().ConnectionStatus() == kListening; }, 20000));

  FaultPeer next;
  const bool answers = true;
  answerHandshake(next, answers);
  ASSERT_TRUE(next.connectTo(port));
  next.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return remote().ConnectionStatus() == kConnecting; }, 20000));
  EXPECT_TRUE(remote().SoftConnect());
  EXPECT_EQ(remote().ConnectionStatus(), kConnected);
  EXPECT_TRUE(next.connected());
}

}  // namespace
}  // namespace hvx::desk::remote
