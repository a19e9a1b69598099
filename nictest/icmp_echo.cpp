/*
 * Builds, sends and checks ICMP echo requests for the library's ping. Pinger::ping resolves the
 * host and opens a datagram or raw socket through EchoSockets, trying the other kind when the
 * first is refused. It hands that socket to echo, which builds the request with buildEchoRequest,
 * sends it, and reads datagrams until classifyReply rules on one or the deadline passes. A
 * process-wide atomic counter numbers the requests. The injected clock times both the name lookup
 * and the wait, so the time the lookup took comes off the echo's time-out.
 */
#include "nictest/icmp_echo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "nictest/adapter_list.h"

namespace hvx::nic {

uint16_t internetChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  size_t i = 0;
  // Words are summed as they sit in memory, so the inverted result is already in stored byte
  // order; e.g. a sum of 0x2A5F3 folds to 0x2 + 0xA5F3 = 0xA5F5 and inverts to 0x5A0A.
  for (; i + 1 < size; i += 2) {
    uint16_t word;
    std::memcpy(&word, data + i, 2);
    sum += word;
  }
  if (i < size) sum += data[i];
  sum = (sum >> 16) + (sum & 0xFFFF);
  // The second fold adds back the carry the first can leave; bits still above 16 are cut by the
  // cast.
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

std::vector<uint8_t> buildEchoRequest(uint16_t identifier, uint16_t sequence, std::optional<uint32_t> tick,
                                      size_t dataSize) {
  // A tick adds four bytes after the eight-byte header; e.g. a raw-layout request with 32 data
  // bytes is 44 bytes. The vector starts filled with 'E', so the payload needs no writing.
  const size_t header = 8 + (tick ? 4 : 0);
  std::vector<uint8_t> packet(header + dataSize, kEchoPayloadByte);
  packet[0] = kIcmpEchoRequest;
  packet[1] = 0;
  // The checksum covers its own field, which must read zero while it is summed.
  std::memset(packet.data() + 2, 0, 2);
  std::memcpy(packet.data() + 4, &identifier, 2);
  std::memcpy(packet.data() + 6, &sequence, 2);
  if (tick) std::memcpy(packet.data() + 8, &*tick, 4);
  const uint16_t checksum = internetChecksum(packet.data(), packet.size());
  std::memcpy(packet.data() + 2, &checksum, 2);
  return packet;
}

ReplyVerdict classifyReply(const uint8_t* datagram, size_t size, bool withIpHeader, in_addr_t from,
                           const ReplyExpectation& expected) {
  size_t h = 0;
  if (withIpHeader) {
    if (size < 1) return ReplyVerdict::NotOurs;
    // The low nibble of the first IP byte counts 32-bit words; e.g. 0x45 gives 20 bytes, so the
    // ICMP message then needs a datagram of at least 28 bytes.
    h = static_cast<size_t>(datagram[0] & 0x0F) * 4;
    if (h < 20) return ReplyVerdict::NotOurs;
  }
  if (size < h + 8) return ReplyVerdict::NotOurs;
  const uint8_t* icmp = datagram + h;
  uint16_t identifier, sequence;
  std::memcpy(&identifier, icmp + 4, 2);
  std::memcpy(&sequence, icmp + 6, 2);
  if (icmp[0] != kIcmpEchoReply || identifier != expected.identifier || from != expected.target) {
    return ReplyVerdict::NotOurs;
  }
  if (expected.sequence && sequence != *expected.sequence) return ReplyVerdict::NotOurs;
  if (expected.tick) {
    // The send time travels in front of the payload; a reply to another request carries its own.
    if (size < h + 12 || std::memcmp(icmp + 8, &*expected.tick, 4) != 0) return ReplyVerdict::NotOurs;
  }
  // Only a mode-0 expectation sets dataSize; the raw layout stops at the tick check.
  if (!expected.dataSize) return ReplyVerdict::Accepted;
  // The data counted here starts right after the eight-byte ICMP header.
  const size_t data = size - h - 8;
  if (data != *expected.dataSize) return ReplyVerdict::WrongSize;
  const bool intact = std::all_of(icmp + 8, icmp + 8 + data, [](uint8_t b) { return b == kEchoPayloadByte; });
  return intact ? ReplyVerdict::Accepted : ReplyVerdict::PayloadDiffers;
}

namespace {

// Owns the descriptor and closes it when destroyed.
class SystemEchoSocket final : public EchoSocket {
 public:
  SystemEchoSocket(int fd, bool raw) : fd_(fd), raw_(raw) {}
  ~SystemEchoSocket() override { ::close(fd_); }

  bool withIpHeader() const override { return raw_; }

  bool setTimeToLive(int ttl) override {
    return setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
  }

  bool send(const std::vector<uint8_t>& packet, in_addr_t to) override {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = to;
    ssize_t sent;
    // An interrupted sendto is retried; a partial send counts as failure.
    do {
      sent = sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                    sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(packet.size());
  }

  std::optional<uint16_t> identifier() const override {
    if (raw_) return std::nullopt;
    // A datagram socket's echo identifier is its local port, stored as it goes on the wire.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    // Left in network byte order, as classifyReply compares identifiers in their stored form.
    return local.sin_port;
  }

  Wait wait(int milliseconds) override {
    pollfd entry{fd_, POLLIN, 0};
    // A negative remainder becomes 0, so poll answers at once.
    const int ready = poll(&entry, 1, std::max(0, milliseconds));
    if (ready > 0) return Wait::Ready;
    if (ready == 0 || errno == EINTR) return Wait::TimedOut;
    return Wait::Failed;
  }

  ssize_t receive(uint8_t* buffer, size_t size, in_addr_t& from) override {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // MSG_DONTWAIT keeps a datagram that poll announced but that is gone from blocking; echo
    // treats the resulting EAGAIN as spurious.
    const ssize_t got = recvfrom(fd_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
    from = sender.sin_addr.s_addr;
    return got;
  }

 private:
  int fd_;
  bool raw_;
};

std::unique_ptr<EchoSocket> openSocket(int type) {
  // A datagram socket with IPPROTO_ICMP is the kernel's ping socket. nullptr when the system
  // refuses either kind.
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return nullptr;
  return std::make_unique<SystemEchoSocket>(fd, type == SOCK_RAW);
}

// Requests are numbered across the process, so a late reply to an earlier request is never
// taken for the answer to this one.
std::atomic<uint16_t> g_nextSequence{1};

int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string dotted(in_addr_t address) {
  char text[INET_ADDRSTRLEN] = "0.0.0.0";
  in_addr in{address};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

}  // namespace

std::unique_ptr<EchoSocket> SystemEchoSockets::openDatagram() { return openSocket(SOCK_DGRAM); }
std::unique_ptr<EchoSocket> SystemEchoSockets::openRaw() { return openSocket(SOCK_RAW); }

// The sockets opened here are closed at once, as the temporaries die.
bool icmpSocketPermitted(EchoSockets& sockets) { return sockets.openDatagram() || sockets.openRaw(); }

std::optional<in_addr_t> resolveHost(const std::string& host) {
  if (host.empty()) return std::nullopt;
  in_addr address{};
  if (inet_aton(host.c_str(), &address) != 0) return address.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* answer = nullptr;
  // Only the first answer is used, and it is copied out before the list is freed.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0 || answer == nullptr) return std::nullopt;
  const in_addr_t first = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(answer);
  return first;
}

Pinger::Pinger(EchoSockets& sockets, Resolver resolver, Clock clock)
    : sockets_(sockets), resolver_(std::move(resolver)), clock_(clock ? std::move(clock) : steadyMilliseconds) {}

int32_t Pinger::ping(const PingRequest& request, PingReply& reply) {
  if (request.DataSize < 0 || request.DataSize > kMaxEchoData) return NET_RESULT_FAIL;
  // strnlen keeps a Host without a NUL to its 16 bytes.
  const std::string host(request.Host, strnlen(request.Host, sizeof request.Host));
  const int64_t lookupStart = clock_();
  const auto target = resolver_(host);
  // Time the name lookup took is taken from the echo's wait.
  const int64_t lookupMs = std::max<int64_t>(0, clock_() - lookupStart);
  // Returning here leaves the reply untouched.
  if (!target || *target == INADDR_BROADCAST) return NET_RESULT_FAIL;

  const bool modeZero = request.Mode == 0;
  // Each mode takes the other kind of socket where its own is not permitted.
  std::unique_ptr<EchoSocket> socket = modeZero ? sockets_.openDatagram() : sockets_.openRaw();
  if (!socket) socket = modeZero ? sockets_.openRaw() : sockets_.openDatagram();

  in_addr_t replier = 0;
  std::optional<int32_t> roundTrip;
  int32_t result = NET_RESULT_FAIL;
  if (socket) {
    const int ttl = request.TTL & 0xFF;
    if (modeZero && ttl != 0) socket->setTimeToLive(ttl);
    // E.g. Timeout 1000 and a 300 ms lookup leave 700 ms. A lookup longer than the time-out leaves
    // 0, and echo then polls without waiting.
    const int64_t waitMs = std::max<int64_t>(0, int64_t{request.Timeout} - lookupMs);
    result = echo(*socket, *target, modeZero, static_cast<int>(waitMs), static_cast<size_t>(request.DataSize),
                  replier, roundTrip);
  }
  copyText(reply.Address, sizeof reply.Address, dotted(replier));
  if (roundTrip) reply.RoundTrip = *roundTrip;
  return result;
}

int32_t Pinger::echo(EchoSocket& socket, in_addr_t target, bool modeZero, int timeoutMs, size_t dataSize,
                     in_addr_t& replier, std::optional<int32_t>& roundTrip) {
  const int64_t start = clock_();
  const auto ownIdentifier = static_cast<uint16_t>(getpid() & 0xFFFF);
  // The raw layout carries the send time in front of the payload.
  const uint16_t sequence = g_nextSequence.fetch_add(1);
  const std::optional<uint32_t> tick = modeZero ? std::nullopt : std::optional(static_cast<uint32_t>(start));
  const auto packet = buildEchoRequest(ownIdentifier, sequence, tick, dataSize);
  if (!socket.send(packet, target)) return NET_RESULT_FAIL;

  ReplyExpectation expected;
  expected.target = target;
  // Read after send, since a datagram socket's port is bound by the send.
  expected.identifier = socket.identifier().value_or(ownIdentifier);
  expected.sequence = sequence;
  expected.tick = tick;
  if (modeZero) expected.dataSize = dataSize;
  const auto elapsed = [&] { return static_cast<int32_t>(clock_() - start); };
  // Room for a 60-byte IP header, the largest IPv4 allows, in front of the full request; e.g.
  // 65500 data bytes in the raw layout give 65580.
  std::vector<uint8_t> buffer(std::max<size_t>(1024, packet.size() + 60 + 8));
  // The deadline is fixed, so foreign datagrams never lengthen the wait.
  const int64_t deadline = start + timeoutMs;
  for (;;) {
    const int64_t remaining = std::max<int64_t>(0, deadline - clock_());
    const EchoSocket::Wait wait = socket.wait(static_cast<int>(remaining));
    if (wait == EchoSocket::Wait::TimedOut) return NET_RESULT_FAIL;
    in_addr_t from = 0;
    // Cleared so a stale errno is not read as a spurious wake-up.
    errno = 0;
    const ssize_t got = wait == EchoSocket::Wait::Ready ? socket.receive(buffer.data(), buffer.size(), from) : -1;
    // Poll reported data but none was there; read again until the deadline.
    const bool spurious = got < 0 && wait == EchoSocket::Wait::Ready &&
                          (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    if (spurious) {
      if (clock_() >= deadline) return NET_RESULT_FAIL;
      continue;
    }
    if (got < 0) {
      roundTrip = elapsed();
      return NET_RESULT_FAIL;
    }
    switch (classifyReply(buffer.data(), static_cast<size_t>(got), socket.withIpHeader(), from, expected)) {
      case ReplyVerdict::Accepted:
        replier = from;
        roundTrip = elapsed();
        return NET_RESULT_OK;
      case ReplyVerdict::PayloadDiffers:
        replier = from;
        roundTrip = elapsed();
        return NET_RESULT_FAIL;
      case ReplyVerdict::WrongSize:
        return NET_RESULT_FAIL;
      case ReplyVerdict::NotOurs:
        break;
    }
    if (clock_() >= deadline) return NET_RESULT_FAIL;
  }
}

}  // namespace hvx::nic
