#pragma once
// Result codes and the fixed-layout records that libHalvexNICTest.so shares with its callers.
// Records are little-endian and laid out without gaps.
#include <cstddef>
#include <cstdint>

enum NetResult : int32_t {
  NET_RESULT_FAIL = 2,
  NET_RESULT_OK = 3,
  NET_RESULT_NO_MORE = 8,
};

// One entry of an adapter's IPv4 address list. `Next` is always 0: the copy handed to the
// caller is self-contained.
struct IP_ADDR_STRING {
  uint32_t Next;
  char IpAddress[16];
  char IpMask[16];
  uint32_t Context;
};

struct PingRequest {
  int32_t Mode;       // 0: ICMP datagram socket (raw socket where not permitted); other: raw socket
  char Host[16];      // dotted IPv4 address or host name, NUL-terminated
  int32_t TTL;        // low 8 bits, mode 0 only
  int32_t Timeout;    // milliseconds
  int32_t DataSize;   // payload bytes
};

struct PingReply {
  char Address[16];   // dotted address of the replier; "0.0.0.0" when no reply was accepted
  int32_t RoundTrip;  // milliseconds
};

static_assert(sizeof(IP_ADDR_STRING) == 40);
static_assert(offsetof(IP_ADDR_STRING, IpAddress) == 4);
static_assert(offsetof(IP_ADDR_STRING, IpMask) == 20);
static_assert(offsetof(IP_ADDR_STRING, Context) == 36);
static_assert(sizeof(PingRequest) == 32);
static_assert(offsetof(PingRequest, Host) == 4);
static_assert(offsetof(PingRequest, TTL) == 20);
static_assert(offsetof(PingRequest, Timeout) == 24);
static_assert(offsetof(PingRequest, DataSize) == 28);
static_assert(sizeof(PingReply) == 20);
static_assert(offsetof(PingReply, RoundTrip) == 16);

// Minimum sizes of the caller's text buffers.
inline constexpr size_t kNetNameBuffer = 260;
inline constexpr size_t kNetMacBuffer = 24;
inline constexpr size_t kNetTypeTextBuffer = 9;
inline constexpr size_t kNetStateTextBuffer = 9;
inline constexpr size_t kNetStatusTextBuffer = 16;
inline constexpr size_t kNetCounterCount = 11;
inline constexpr size_t kNetShareBuffer = 16384;
