// ICMP echo: the request layout, reply parsing through a fake socket layer, and real pings to
// the loopback address only.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <thread>

#include "nictest/host_lookup.h"
#include "nictest/icmp_echo.h"

namespace hvx::nic {
namespace {

// Both addresses are in network byte order, the form the senders are compared in; kOther is a
// second loopback address that plays a foreign sender.
const in_addr_t kLoopback = htonl(INADDR_LOOPBACK);
const in_addr_t kOther = inet_addr("127.0.0.2");
// The low 16 bits of the process id, used as the identifier of hand-built requests.
const uint16_t kOwnId = static_cast<uint16_t>(getpid() & 0xFFFF);
// The time-out of a live ping or lookup that must be answered: a loopback answer comes at once,
// and a loaded machine may take its time to see it.
constexpr int32_t kAnsweredMs = 10000;

// snprintf truncates the host to the Host field and always terminates it; TTL is fixed at 128 for
// every request built here.
PingRequest request(int32_t mode, const char* host, int32_t timeout = 300, int32_t dataSize = 32) {
  PingRequest r{};
  r.Mode = mode;
  std::snprintf(r.Host, sizeof r.Host, "%s", host);
  r.TTL = 128;
  r.Timeout = timeout;
  r.DataSize = dataSize;
  return r;
}

// Marker values let a test see whether ping wrote Address or RoundTrip: the copy takes 10 bytes,
// "untouched" and its NUL.
PingReply untouchedReply() {
  PingReply reply;
  std::memcpy(reply.Address, "untouched", 10);
  reply.RoundTrip = -77;
  return reply;
}

TEST(EchoRequest, LayoutAndChecksum) {
  // With a tick count the packet is 8 header bytes, 4 tick bytes and the payload: 8 + 4 + 5 = 17;
  // identifier and tick are read back in host byte order.
  const auto raw = buildEchoRequest(0x1234, 0, 0xA1B2C3D4u, 5);
  ASSERT_EQ(raw.size(), 12u + 5u) << "header, tick count, payload";
  EXPECT_EQ(raw[0], 8);
  EXPECT_EQ(raw[1], 0);
  uint16_t id;
  uint32_t tick;
  std::memcpy(&id, &raw[4], 2);
  std::memcpy(&tick, &raw[8], 4);
  EXPECT_EQ(id, 0x1234);
  EXPECT_EQ(tick, 0xA1B2C3D4u);
  for (size_t i = 12; i < raw.size(); ++i) EXPECT_EQ(raw[i], 0x45);
  // Summing a packet whose checksum field is already filled in gives zero.
  EXPECT_EQ(internetChecksum(raw.data(), raw.size()), 0) << "a packet with its checksum sums to zero";
  EXPECT_EQ(buildEchoRequest(1, 7, std::nullopt, 0).size(), 8u) << "mode 0 carries the payload alone";
  // RFC 1071's example: words 0x0001 0xf203 0xf4f5 0xf6f7 sum to 0xddf2.
  const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // The expected checksum is the one's complement of 0xddf2, that is 0x220d.
  uint16_t expected = static_cast<uint16_t>(~0xddf2);
  uint8_t swapped[8];
  // Each byte pair is swapped so that, read as little-endian words in memory, the words are
  // 0x0001, 0xf203, 0xf4f5, 0xf6f7.
  for (int i = 0; i < 8; i += 2) { swapped[i] = example[i + 1]; swapped[i + 1] = example[i]; }
  EXPECT_EQ(internetChecksum(swapped, 8), expected) << "little-endian words as stored";
  const uint8_t odd[] = {0x01, 0x02, 0x03};
  // A trailing odd byte counts as the low byte of a last word: 0x0201 + 0x0003 = 0x0204, whose
  // complement is 0xfdfb.
  EXPECT_EQ(internetChecksum(odd, 3), static_cast<uint16_t>(~(0x0201 + 0x0003)));
}

// A reply to `sent`, as a raw socket delivers it (IP header first) or a datagram socket does.
std::vector<uint8_t> replyTo(const std::vector<uint8_t>& sent, bool withIpHeader, uint8_t type = 0) {
  // Only the type byte changes, so identifier, sequence, tick and payload come back as sent; the
  // default type 0 is an echo reply.
  std::vector<uint8_t> icmp = sent;
  icmp[0] = type;
  if (!withIpHeader) return icmp;
  // The IP header is 20 zero bytes apart from 0x45: version 4 with a header length of 5 words, so
  // the ICMP message starts at byte 20.
  std::vector<uint8_t> datagram(20, 0);
  datagram[0] = 0x45;
  datagram.insert(datagram.end(), icmp.begin(), icmp.end());
  return datagram;
}

// change edits a good reply that includes its IP header, from is the sender handed to
// classifyReply, and modeZero adds a data size to the expectation so the payload is compared.
struct ParseCase {
  const char* what;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> change;   // of a good raw reply
  in_addr_t from;
  bool modeZero;
  ReplyVerdict verdict;
};
// Makes gtest name a failing case by its what text instead of dumping the lambda.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ReplyParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReplyParsing, AcceptsOnlyThisRequestsReply) {
  const ParseCase& c = GetParam();
  // Sequence 4, no tick and 16 payload bytes: 24 ICMP bytes, 44 with the IP header.
  const auto sent = buildEchoRequest(kOwnId, 4, std::nullopt, 16);
  ReplyExpectation expected;
  expected.target = kLoopback;
  expected.identifier = kOwnId;
  expected.sequence = 4;
  // Without a dataSize the payload is not checked, which the raw_mode_ignores_the_payload case
  // relies on.
  if (c.modeZero) expected.dataSize = 16;
  const auto datagram = c.change(replyTo(sent, true));
  EXPECT_EQ(classifyReply(datagram.data(), datagram.size(), true, c.from, expected), c.verdict);
}

using Bytes = std::vector<uint8_t>;
// In an unchanged datagram byte 20 is the ICMP type, 24 and 25 the identifier and 26 and 27 the
// sequence. 0x46 makes the header 24 bytes, hence the 4 inserted bytes. 27 bytes is one short of
// 20 plus the 8-byte ICMP header. 0x41 claims a 4-byte header. pop_back drops a payload byte, and
// in mode zero that reads as the wrong size rather than as different data.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyParsing,
    ::testing::Values(
        ParseCase{"good", [](Bytes d) { return d; }, kLoopback, true, ReplyVerdict::Accepted},
        ParseCase{"ip_options_move_the_header", [](Bytes d) { d[0] = 0x46; d.insert(d.begin() + 20, 4, 0); return d; },
                  kLoopback, true, ReplyVerdict::Accepted},
        ParseCase{"short_datagram", [](Bytes d) { d.resize(27); return d; }, kLoopback, false, ReplyVerdict::NotOurs},
        ParseCase{"empty_datagram", [](Bytes) { return Bytes{}; }, kLoopback, false, ReplyVerdict::NotOurs},
        ParseCase{"header_length_below_twenty", [](Bytes d) { d[0] = 0x41; return d; }, kLoopback, false,
                  ReplyVerdict::NotOurs},
        ParseCase{"own_request_read_back", [](Bytes d) { d[20] = 8; return d; }, kLoopback, false, ReplyVerdict::NotOurs},
        ParseCase{"unreachable_message", [](Bytes d) { d[20] = 3; return d; }, kLoopback, false, ReplyVerdict::NotOurs},
        ParseCase{"someone_elses_identifier", [](Bytes d) { d[24] ^= 0xFF; return d; }, kLoopback, false,
                  ReplyVerdict::NotOurs},
        ParseCase{"another_sender", [](Bytes d) { return d; }, kOther, false, ReplyVerdict::NotOurs},
        ParseCase{"earlier_sequence", [](Bytes d) { d[26] = 3; return d; }, kLoopback, true, ReplyVerdict::NotOurs},
        ParseCase{"raw_mode_ignores_the_payload", [](Bytes d) { d.back() = 0; return d; }, kLoopback, false,
                  ReplyVerdict::Accepted},
        ParseCase{"wrong_payload", [](Bytes d) { d.back() = 'X'; return d; }, kLoopback, true,
                  ReplyVerdict::PayloadDiffers},
        ParseCase{"wrong_amount_of_data", [](Bytes d) { d.pop_back(); return d; }, kLoopback, true,
                  ReplyVerdict::WrongSize}),
    [](const auto& info) { return std::string(info.param.what); });

// A socket layer that answers from a script and keeps its own clock.
class FakeSockets final : public EchoSockets {
 public:
  // The permitted flags decide whether an open returns a socket or nullptr, and sendWorks is what
  // send returns. receiveFails makes wait report Ready and receive fail with ECONNREFUSED.
  // systemIdentifier is written into the outgoing copy on datagram sockets and reported by
  // identifier().
  struct Plan {
    bool datagramPermitted = true;
    bool rawPermitted = true;
    bool sendWorks = true;
    bool receiveFails = false;
    std::optional<uint16_t> systemIdentifier;   // what a datagram socket puts in the request
    // The datagrams that arrive once the request is sent, as (bytes, sender).
    std::function<std::vector<std::pair<Bytes, in_addr_t>>(const Bytes& sent, bool withIpHeader)> answer;
  };

  explicit FakeSockets(Plan plan) : plan_(std::move(plan)) {}

  // Every attempt is recorded, refused ones included, so tests can check which socket kinds were
  // tried and in what order.
  std::unique_ptr<EchoSocket> openDatagram() override {
    opened.push_back("datagram");
    return plan_.datagramPermitted ? std::make_unique<Socket>(*this, false) : nullptr;
  }
  std::unique_ptr<EchoSocket> openRaw() override {
    opened.push_back("raw");
    return plan_.rawPermitted ? std::make_unique<Socket>(*this, true) : nullptr;
  }
  // Fake milliseconds starting at 1000; only send (+2), a ready wait (+1) and a timed-out wait
  // (its full period) move the clock.
  int64_t now() const { return clock_; }

  // sent is the last packet handed to send, before any identifier substitution; ttl stays empty
  // unless setTimeToLive was called; waitedMs sums timed-out waits only.
  std::vector<std::string> opened;
  Bytes sent;
  std::optional<int> ttl;
  int waitedMs = 0;

 private:
  class Socket final : public EchoSocket {
   public:
    Socket(FakeSockets& owner, bool raw) : owner_(owner), raw_(raw) {}
    bool withIpHeader() const override { return raw_; }
    bool setTimeToLive(int ttl) override { owner_.ttl = ttl; return true; }
    // Answers are computed from the on-wire copy and queued on this socket alone. The clock
    // advances and answers are queued even when sendWorks is false.
    bool send(const Bytes& packet, in_addr_t) override {
      owner_.sent = packet;
      Bytes onWire = packet;
      if (!raw_ && owner_.plan_.systemIdentifier) std::memcpy(&onWire[4], &*owner_.plan_.systemIdentifier, 2);
      if (owner_.plan_.answer) {
        for (auto& item : owner_.plan_.answer(onWire, raw_)) queue_.push_back(item);
      }
      owner_.clock_ += 2;
      return owner_.plan_.sendWorks;
    }
    // Raw sockets report no identifier, so the request's own identifier is what a reply must
    // carry.
    std::optional<uint16_t> identifier() const override {
      return raw_ ? std::nullopt : owner_.plan_.systemIdentifier;
    }
    // Only an empty queue times out, and it takes the whole requested period; otherwise 1 ms
    // passes and the socket is Ready.
    Wait wait(int milliseconds) override {
      if (queue_.empty() && !owner_.plan_.receiveFails) {
        owner_.clock_ += milliseconds;
        owner_.waitedMs += milliseconds;
        return Wait::TimedOut;
      }
      owner_.clock_ += 1;
      return Wait::Ready;
    }
    // Relies on being called only after wait returned Ready: that happens with a non-empty queue,
    // or with receiveFails, which returns before the queue is touched. Datagrams longer than the
    // buffer are cut to its size.
    ssize_t receive(uint8_t* buffer, size_t size, in_addr_t& from) override {
      if (owner_.plan_.receiveFails) {
        errno = ECONNREFUSED;
        return -1;
      }
      auto [bytes, sender] = queue_.front();
      queue_.pop_front();
      const size_t n = std::min(size, bytes.size());
      std::memcpy(buffer, bytes.data(), n);
      from = sender;
      return static_cast<ssize_t>(n);
    }

   private:
    FakeSockets& owner_;
    bool raw_;
    std::deque<std::pair<Bytes, in_addr_t>> queue_;
  };

  Plan plan_;
  // Starting at 1000 lets tests check the final clock as 1000 plus the time-out.
  int64_t clock_ = 1000;
};

// No DNS: "localhost" maps to loopback, dotted addresses are parsed, and every other name fails to
// resolve.
std::optional<in_addr_t> fakeResolve(const std::string& host) {
  if (host == "localhost") return kLoopback;
  in_addr address{};
  if (inet_aton(host.c_str(), &address) != 0) return address.s_addr;
  return std::nullopt;
}

// The Pinger takes the fake clock as its time source, so round trips are counted in fake
// milliseconds.
int32_t pingWith(FakeSockets& sockets, const PingRequest& r, PingReply& reply) {
  Pinger pinger(sockets, fakeResolve, [&sockets] { return sockets.now(); });
  return pinger.ping(r, reply);
}

TEST(PingFake, RawSocketSkipsItsOwnRequestAndOtherTrafficThenAcceptsTheReply) {
  FakeSockets::Plan plan;
  // Four datagrams queue up: our own request read back (type 8), a reply with a flipped identifier
  // byte, a reply from kOther, then the real reply; only the last is accepted.
  plan.answer = [](const Bytes& sent, bool ip) {
    Bytes foreign = replyTo(sent, ip);
    foreign[24] ^= 0x5A;
    return std::vector<std::pair<Bytes, in_addr_t>>{
        {replyTo(sent, ip, 8), kLoopback}, {foreign, kLoopback}, {replyTo(sent, ip), kOther},
        {replyTo(sent, ip), kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, request(1, "127.0.0.1"), reply), NET_RESULT_OK);
  EXPECT_STREQ(reply.Address, "127.0.0.1");
  // The clock goes from 1000 to 1002 on send, then to 1006 over four ready reads.
  EXPECT_EQ(reply.RoundTrip, 6) << "send 2 ms, four reads 1 ms each";
  EXPECT_EQ(sockets.opened, std::vector<std::string>{"raw"});
  // Raw mode sends 12 header and tick bytes plus the default 32-byte payload.
  EXPECT_EQ(sockets.sent.size(), 12u + 32u);
  EXPECT_FALSE(sockets.ttl) << "the raw mode leaves the time to live alone";
}

// A late reply to an earlier ping carries that ping's sequence number and send time; it is
// not this ping's answer, whatever identifier it has.
Bytes staleReplyTo(const Bytes& sent, bool ip) {
  // The sequence is decremented with 16-bit wrap-around and the tick moved back 1000, which makes
  // a reply to the previous ping.
  Bytes earlier = sent;
  uint16_t sequence;
  uint32_t tick;
  std::memcpy(&sequence, &earlier[6], 2);
  std::memcpy(&tick, &earlier[8], 4);
  sequence = static_cast<uint16_t>(sequence - 1);
  tick -= 1000;
  std::memcpy(&earlier[6], &sequence, 2);
  std::memcpy(&earlier[8], &tick, 4);
  return replyTo(earlier, ip);
}

TEST(PingFake, RawModeTakesOnlyTheReplyToItsOwnSequenceAndSendTime) {
  for (const bool realReplyFollows : {true, false}) {
    SCOPED_TRACE(realReplyFollows ? "stale reply, then the real one" : "stale reply alone");
    FakeSockets::Plan plan;
    plan.answer = [realReplyFollows](const Bytes& sent, bool ip) {
      Bytes sameSequenceOtherTime = sent;
      // Flipping the low bit of the first tick byte keeps identifier and sequence but changes the
      // send time.
      sameSequenceOtherTime[8] ^= 0x01;
      std::vector<std::pair<Bytes, in_addr_t>> arriving{{staleReplyTo(sent, ip), kLoopback},
                                                        {replyTo(sameSequenceOtherTime, ip), kLoopback}};
      if (realReplyFollows) arriving.push_back({replyTo(sent, ip), kLoopback});
      return arriving;
    };
    FakeSockets sockets(plan);
    PingReply reply = untouchedReply();
    const int32_t result = pingWith(sockets, request(1, "127.0.0.1", 500), reply);
    if (realReplyFollows) {
      EXPECT_EQ(result, NET_RESULT_OK);
      // The two stale replies cost 1 ms each, yet the round trip is measured to the third read: 2
      // + 3 = 5.
      EXPECT_EQ(reply.RoundTrip, 5) << "send 2 ms, three reads 1 ms each: timed to the real reply";
    } else {
      EXPECT_EQ(result, NET_RESULT_FAIL);
      EXPECT_STREQ(reply.Address, "0.0.0.0");
      EXPECT_EQ(reply.RoundTrip, -77);
    }
  }
}

// Two pings in a row carry different sequence numbers, so each can tell its own reply.
TEST(PingFake, EachRequestCarriesItsOwnSequenceNumber) {
  // An empty plan allows both sockets and never answers; only the sequence bytes at offsets 6 and
  // 7 of the two sent packets are compared.
  FakeSockets sockets({});
  PingReply reply = untouchedReply();
  pingWith(sockets, request(1, "127.0.0.1"), reply);
  const Bytes first = sockets.sent;
  pingWith(sockets, request(1, "127.0.0.1"), reply);
  EXPECT_NE(std::memcmp(&first[6], &sockets.sent[6], 2), 0);
}

TEST(PingFake, RawModeUsesADatagramSocketWhereRawIsRefused) {
  FakeSockets::Plan plan;
  plan.rawPermitted = false;
  // Raw is refused, so a datagram socket is used, and the reply carries 0x3131 instead of the
  // identifier that was written; the reply is still accepted after the stale one is skipped.
  plan.systemIdentifier = 0x3131;
  plan.answer = [](const Bytes& sent, bool ip) {
    return std::vector<std::pair<Bytes, in_addr_t>>{{staleReplyTo(sent, ip), kLoopback}, {replyTo(sent, ip), kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, request(1, "127.0.0.1"), reply), NET_RESULT_OK);
  EXPECT_EQ(sockets.opened, (std::vector<std::string>{"raw", "datagram"}));
  // Falling back to a datagram socket keeps the raw layout, with the send time.
  EXPECT_EQ(sockets.sent.size(), 12u + 32u) << "the raw layout, send time included";
  EXPECT_STREQ(reply.Address, "127.0.0.1");
}

TEST(PingFake, IcmpIsPermittedWhenEitherSocketOpens) {
  for (const auto& [datagram, raw] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true},
                                      std::pair{false, false}}) {
    FakeSockets::Plan plan;
    plan.datagramPermitted = datagram;
    plan.rawPermitted = raw;
    FakeSockets sockets(plan);
    // All four combinations are tried; only both refused yields false.
    EXPECT_EQ(icmpSocketPermitted(sockets), datagram || raw) << datagram << raw;
  }
}

TEST(PingFake, NoMatchingReplyBeforeTheDeadlineIsATimeOut) {
  FakeSockets::Plan plan;
  plan.answer = [](const Bytes& sent, bool ip) {
    // Only our own request comes back, which is no reply, so the ping runs to its deadline.
    return std::vector<std::pair<Bytes, in_addr_t>>{{replyTo(sent, ip, 8), kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, request(1, "127.0.0.1", 1500), reply), NET_RESULT_FAIL);
  EXPECT_STREQ(reply.Address, "0.0.0.0");
  EXPECT_EQ(reply.RoundTrip, -77) << "no round trip without a reply";
  // The clock reaches 1002 on send and 1003 after the read, then the last wait takes only the 1497
  // ms left: the deadline counts from 1000, before the send.
  EXPECT_EQ(sockets.now(), 1000 + 1500) << "waited until the deadline, no longer";
}

TEST(PingFake, ModeZeroUsesADatagramSocketWithTheSystemsIdentifier) {
  FakeSockets::Plan plan;
  plan.systemIdentifier = 0x4242;
  plan.answer = [](const Bytes& sent, bool ip) {
    return std::vector<std::pair<Bytes, in_addr_t>>{{replyTo(sent, ip), kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  // Mode 0 with dataSize 0 sends the bare 8-byte header, resolves "localhost" through fakeResolve
  // and sets the TTL.
  EXPECT_EQ(pingWith(sockets, request(0, "localhost", 300, 0), reply), NET_RESULT_OK);
  EXPECT_STREQ(reply.Address, "127.0.0.1");
  EXPECT_EQ(sockets.opened, std::vector<std::string>{"datagram"});
  EXPECT_EQ(sockets.sent.size(), 8u) << "payload alone, no tick count";
  EXPECT_EQ(sockets.ttl, 128);
}

TEST(PingFake, ModeZeroFallsBackToARawSocket) {
  FakeSockets::Plan plan;
  plan.datagramPermitted = false;
  plan.answer = [](const Bytes& sent, bool ip) {
    // The datagram socket is refused, so the raw socket must skip the request it reads back before
    // accepting the reply.
    return std::vector<std::pair<Bytes, in_addr_t>>{{replyTo(sent, ip, 8), kLoopback}, {replyTo(sent, ip), kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, request(0, "127.0.0.1"), reply), NET_RESULT_OK);
  EXPECT_EQ(sockets.opened, (std::vector<std::string>{"datagram", "raw"}));
  // Mode 0 sets the time to live even on the raw fallback, unlike mode 1.
  EXPECT_EQ(sockets.ttl, 128);
}

TEST(PingFake, ModeZeroReplyWithChangedDataFailsButTellsWhoAnswered) {
  FakeSockets::Plan plan;
  plan.answer = [](const Bytes& sent, bool ip) {
    Bytes changed = replyTo(sent, ip);
    // A zeroed last payload byte makes the data differ: the ping fails, yet Address names the
    // sender and RoundTrip is 2 ms of send plus 1 ms of read.
    changed.back() = 0;
    return std::vector<std::pair<Bytes, in_addr_t>>{{changed, kLoopback}};
  };
  FakeSockets sockets(plan);
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, request(0, "127.0.0.1"), reply), NET_RESULT_FAIL);
  EXPECT_STREQ(reply.Address, "127.0.0.1");
  EXPECT_EQ(reply.RoundTrip, 3);
}

TEST(PingFake, FailuresBeforeAnyReply) {
  struct Case {
    const char* what;
    FakeSockets::Plan plan;
    PingRequest request;
    bool addressWritten;
    int32_t roundTrip;
  };
  FakeSockets::Plan noSockets;
  noSockets.datagramPermitted = noSockets.rawPermitted = false;
  FakeSockets::Plan sendFails;
  sendFails.sendWorks = false;
  FakeSockets::Plan receiveFails;
  receiveFails.receiveFails = true;
  const Case cases[] = {
      {"neither socket permitted", noSockets, request(0, "127.0.0.1"), true, -77},
      {"raw socket not permitted", noSockets, request(1, "127.0.0.1"), true, -77},
      {"short send", sendFails, request(1, "127.0.0.1"), true, -77},
      {"receive error", receiveFails, request(1, "127.0.0.1"), true, 3},
      {"broadcast address", {}, request(1, "255.255.255.255"), false, -77},
      {"name that does not resolve", {}, request(0, "no-such-host"), false, -77},
      {"negative data size", {}, request(1, "127.0.0.1", 300, -1), false, -77},
      {"data size beyond one datagram", {}, request(1, "127.0.0.1", 300, 70000), false, -77},
  };
  for (const Case& c : cases) {
    FakeSockets sockets(c.plan);
    PingReply reply = untouchedReply();
    EXPECT_EQ(pingWith(sockets, c.request, reply), NET_RESULT_FAIL) << c.what;
    EXPECT_STREQ(reply.Address, c.addressWritten ? "0.0.0.0" : "untouched") << c.what;
    EXPECT_EQ(reply.RoundTrip, c.roundTrip) << c.what;
  }
}

TEST(PingFake, HostFieldWithoutTerminatorIsReadWithinItsSixteenBytes) {
  FakeSockets sockets({});
  PingRequest r = request(1, "");
  // With no terminator the host reads as a string of '1' characters, no address; the reply stays
  // untouched, so it is refused before any socket is used.
  std::memset(r.Host, '1', sizeof r.Host);   // no NUL anywhere
  PingReply reply = untouchedReply();
  EXPECT_EQ(pingWith(sockets, r, reply), NET_RESULT_FAIL);
  EXPECT_STREQ(reply.Address, "untouched");
}

// Real sockets, loopback only.
bool socketPermitted(int type) {
  // Probes permission by opening a socket and closing it at once.
  const int fd = socket(AF_INET, type, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(PingLive, LoopbackAnswersInBothModes) {
  const bool datagram = socketPermitted(SOCK_DGRAM);
  const bool raw = socketPermitted(SOCK_RAW);
  if (!datagram && !raw) GTEST_SKIP() << "neither ICMP datagram nor raw sockets are permitted here";
  SystemEchoSockets sockets;
  // The real socket layer and resolver, with the Pinger's default clock.
  Pinger pinger(sockets, resolveHost);
  struct Case { int32_t mode; const char* host; bool possible; };
  // Mode 0 cases always run, since the skip above ensures one socket kind opens; mode 1 cases run
  // only where raw sockets open.
  for (const Case& c : {Case{0, "127.0.0.1", true}, Case{0, "localhost", true}, Case{1, "127.0.0.1", raw},
                        Case{1, "localhost", raw}}) {
    if (!c.possible) continue;
    PingReply reply = untouchedReply();
    EXPECT_EQ(pinger.ping(request(c.mode, c.host, kAnsweredMs), reply), NET_RESULT_OK) << c.mode << " " << c.host;
    EXPECT_STREQ(reply.Address, "127.0.0.1");
    EXPECT_GE(reply.RoundTrip, 0);
    EXPECT_LT(reply.RoundTrip, kAnsweredMs);
  }
  PingReply reply = untouchedReply();
  // Broadcast is refused before any socket is touched, so the reply stays untouched.
  EXPECT_EQ(pinger.ping(request(1, "255.255.255.255"), reply), NET_RESULT_FAIL);
  EXPECT_STREQ(reply.Address, "untouched");
}

// In a network namespace of its own (a child process), with the loopback interface up:
// datagram sockets permitted for our group, then echo requests ignored.
// Exit codes: 0 as expected, 10+ a step failed, 77 the namespace could not be made.
int inPrivateNetwork() {
  // A plain network namespace needs privilege; failing that, a user namespace maps the current uid
  // and gid to root inside it. setgroups must be denied before an unprivileged process may write
  // gid_map.
  if (unshare(CLONE_NEWNET) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return 77;
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " + uid + " 1";
    std::ofstream("/proc/self/gid_map") << "0 " + gid + " 1";
  }
  // The loopback interface of a new network namespace starts down and is brought up with
  // SIOCSIFFLAGS.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq up{};
  std::strcpy(up.ifr_name, "lo");
  up.ifr_flags = IFF_UP | IFF_RUNNING;
  if (fd < 0 || ioctl(fd, SIOCSIFFLAGS, &up) != 0) return 77;
  close(fd);
  auto write = [](const char* path, const char* text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
  };
  const std::string group = std::to_string(getgid());
  // Allows ICMP datagram sockets for exactly our own group inside the namespace.
  if (!write("/proc/sys/net/ipv4/ping_group_range", (group + " " + group).c_str())) return 77;

  SystemEchoSockets sockets;
  Pinger pinger(sockets, resolveHost);
  PingReply reply = untouchedReply();
  // The probe socket is discarded at once; it only checks that the group range took effect.
  if (sockets.openDatagram() == nullptr) return 10;
  if (pinger.ping(request(0, "127.0.0.1", kAnsweredMs), reply) != NET_RESULT_OK) return 11;

  // With echo requests ignored, both modes must time out after 200 ms, returning 12 or 13 if they
  // succeed and 14 or 15 if the reply was not left as on failure.
  if (!write("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) return 77;
  for (int32_t mode : {0, 1}) {
    reply = untouchedReply();
    if (pinger.ping(request(mode, "127.0.0.1", 200), reply) != NET_RESULT_FAIL) return 12 + mode;
    if (std::strcmp(reply.Address, "0.0.0.0") != 0 || reply.RoundTrip != -77) return 14 + mode;
  }
  return 0;
}

TEST(PingLive, DatagramSocketAnswersAndIgnoredEchoTimesOutInAPrivateNetwork) {
  // A child process keeps the namespace and the sysctl writes away from the test process; _exit
  // ends it without running the parent's exit handlers.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(inPrivateNetwork());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 77 means the namespace or its setup could not be made.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of our own can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the exit codes above inPrivateNetwork";
}

// A name lookup is bounded by the ping's time-out: a resolver that takes seconds (name
// servers that do not answer) does not hold the ping past it.
TEST(HostLookup, GivesUpAtTheTimeOut) {
  // The slow resolver sleeps 30 s; resolveWithin must give up after 200 ms, and the check allows
  // up to 10 s.
  const HostLookup slow = [](const std::string&) -> std::optional<in_addr_t> {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return htonl(INADDR_LOOPBACK);
  };
  const HostLookup fast = [](const std::string&) -> std::optional<in_addr_t> { return htonl(0x0A000001); };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(resolveWithin("slow.example", 200, slow), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "gave up long before the resolver";
  EXPECT_EQ(resolveWithin("fast.example", kAnsweredMs, fast), htonl(0x0A000001));
  // A dotted address is no lookup at all.
  EXPECT_EQ(resolveWithin("127.0.0.1", 1, slow), htonl(INADDR_LOOPBACK));
}

}  // namespace
}  // namespace hvx::nic
