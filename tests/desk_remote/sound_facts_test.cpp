// The tested computer's sound facts as the controller reads them: the SOUNDCARD items of the
// sound-card description (component 10) it answers with. A description of anything else, one
// that declares entities, or no XML at all lists no sound card.
#include <gtest/gtest.h>

#include "desk/remote/cremote.h"
#include "desk/remote/remote_mode.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"

using hvx::remote_codec::kControllerVersion;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using namespace testing;

TEST(SoundFacts, TheTestedComputersSoundCardItemsAreCounted) {
  FaultPeer peer;
  std::string description;
  peer.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str("tested-pc"));
    if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, kControllerVersion}));
    if (f.first == kMsgComInfoRequest) peer.send(kMsgComInfoResponse, le({10, 0}) + str(description));
  };
  RemoteMode mode;
  CRemote& remote = mode.gobjRemote();
  remote.SocketRunMode(kClientMode);
  remote.ServerAddress("127.0.0.1");
  remote.ServerPort(peer.listen());
  ASSERT_TRUE(remote.StartRemote());

  const struct {
    const char* xml;
    int32_t cards;
  } cases[] = {
      {"<?xml version=\"1.0\"?><SOUNDCARDS><SOUNDCARD><NAME>HDA Intel PCH</NAME></SOUNDCARD>"
       "<SOUNDCARD><NAME>HDA NVidia</NAME></SOUNDCARD><SOUNDCARDSNO>2</SOUNDCARDSNO></SOUNDCARDS>",
       2},
      {"<SOUNDCARDS><SOUNDCARDSNO>0</SOUNDCARDSNO></SOUNDCARDS>", 0},
      {"<SOUNDCARDS><SOUNDCARDSNO>5</SOUNDCARDSNO></SOUNDCARDS>", 0},   // cards listed, not claimed
      {"<MICE><SOUNDCARD/></MICE>", 0},
      {"<!DOCTYPE SOUNDCARDS [<!ENTITY e \"x\">]><SOUNDCARDS><SOUNDCARD/></SOUNDCARDS>", 0},
      {"<SOUNDCARDS><SOUNDCARD>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    description = c.xml;
    int32_t cards = -1;
    mode.GetSoundCardsCount(cards);
    EXPECT_EQ(cards, c.cards) << c.xml;
  }
  // Each question was one request for the sound cards' description.
  const auto requests = peer.bodiesOf(kMsgComInfoRequest);
  ASSERT_EQ(requests.size(), std::size(cases));
  for (const auto& body : requests) EXPECT_EQ(body, le({10, 0}));

  // A tested computer that leaves instead of answering has no sound card to offer.
  peer.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgComInfoRequest) peer.drop();
  };
  int32_t cards = -1;
  mode.GetSoundCardsCount(cards);
  EXPECT_EQ(cards, 0);
  remote.StopRemote();
}

}  // namespace
}  // namespace hvx::desk::remote
