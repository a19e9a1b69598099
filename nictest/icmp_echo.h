#pragma once
// One ICMP echo request and its reply.
//
// Mode 0 sends through an ICMP datagram socket, which needs no privilege where the system's
// ping group range allows it, and falls back to a raw socket where it does not; any other mode
// sends through a raw socket and falls back to a datagram socket where raw sockets are refused.
// Both read datagrams until the deadline and accept only an echo reply from the target that
// carries this request's identifier and sequence number (and, in the raw layout, its send
// time): a raw socket also sees other echo traffic, on loopback its own request first, and a
// late reply to an earlier request must not count as this one's.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nictest/nic_records.h"

namespace hvx::nic {

inline constexpr uint8_t kIcmpEchoReply = 0;
inline constexpr uint8_t kIcmpEchoRequest = 8;
inline constexpr uint8_t kEchoPayloadByte = 0x45;   // 'E'
inline constexpr int32_t kMaxEchoData = 65500;

// RFC 1071 over `size` bytes: 16-bit words summed as stored, an odd last byte as the low byte,
// carries folded, the result inverted. Answered as the value to store in the checksum field.
uint16_t internetChecksum(const uint8_t* data, size_t size);

// Type 8, code 0, checksum, identifier and sequence (stored in the machine's byte order), then
// the tick count when one is given, then `dataSize` bytes of 'E'.
std::vector<uint8_t> buildEchoRequest(uint16_t identifier, uint16_t sequence, std::optional<uint32_t> tick,
                                      size_t dataSize);

struct ReplyExpectation {
  in_addr_t target = 0;                // network byte order
  uint16_t identifier = 0;             // as stored in the packet
  std::optional<uint16_t> sequence;    // checked when given
  std::optional<uint32_t> tick;        // when given, the first four data bytes must hold it
  std::optional<size_t> dataSize;      // when given, the payload must be this many bytes of 'E'
};

enum class ReplyVerdict {
  Accepted,
  PayloadDiffers,   // our reply, but its data came back changed
  WrongSize,        // our reply, but with a different amount of data
  NotOurs,          // too short, another ICMP type, another request's reply, another sender
};

ReplyVerdict classifyReply(const uint8_t* datagram, size_t size, bool withIpHeader, in_addr_t from,
                           const ReplyExpectation& expected);

// A socket that sends echo requests and receives ICMP datagrams.
class EchoSocket {
 public:
  enum class Wait { Ready, TimedOut, Failed };
  virtual ~EchoSocket() = default;
  // Raw sockets deliver the IP header in front of the ICMP message; datagram sockets do not.
  virtual bool withIpHeader() const = 0;
  virtual bool setTimeToLive(int ttl) = 0;
  // True when the whole packet was sent.
  virtual bool send(const std::vector<uint8_t>& packet, in_addr_t to) = 0;
  // The identifier replies carry when the system chooses it (datagram sockets); read after send.
  virtual std::optional<uint16_t> identifier() const = 0;
  virtual Wait wait(int milliseconds) = 0;
  // The datagram's length, or -1 on a receive error.
  virtual ssize_t receive(uint8_t* buffer, size_t size, in_addr_t& from) = 0;
};

class EchoSockets {
 public:
  virtual ~EchoSockets() = default;
  // nullptr when the system does not permit the socket.
  virtual std::unique_ptr<EchoSocket> openDatagram() = 0;
  virtual std::unique_ptr<EchoSocket> openRaw() = 0;
};

class SystemEchoSockets final : public EchoSockets {
 public:
  std::unique_ptr<EchoSocket> openDatagram() override;
  std::unique_ptr<EchoSocket> openRaw() override;
};

// True when this process may open an ICMP socket of either kind, so that echo requests can
// be sent at all.
bool icmpSocketPermitted(EchoSockets& sockets);

// A dotted address, else the first IPv4 address the name resolves to.
std::optional<in_addr_t> resolveHost(const std::string& host);

class Pinger {
 public:
  using Resolver = std::function<std::optional<in_addr_t>(const std::string&)>;
  using Clock = std::function<int64_t()>;   // milliseconds, monotonic

  Pinger(EchoSockets& sockets, Resolver resolver, Clock clock = {});

  // NET_RESULT_OK when an echo reply was accepted, else NET_RESULT_FAIL. An unresolvable host,
  // the broadcast address or an unusable request leaves the reply untouched; otherwise its
  // Address is always written ("0.0.0.0" without a reply) and RoundTrip whenever a reply came.
  int32_t ping(const PingRequest& request, PingReply& reply);

 private:
  int32_t echo(EchoSocket& socket, in_addr_t target, bool modeZero, int timeoutMs, size_t dataSize,
               in_addr_t& replier, std::optional<int32_t>& roundTrip);

  EchoSockets& sockets_;
  Resolver resolver_;
  Clock clock_;
};

}  // namespace hvx::nic
