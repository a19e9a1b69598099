#pragma once
// What the library knows about one network interface, read from /sys/class/net/<name>/ and
// the system's interface addresses.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nictest/interface_addresses.h"
#include "platform/sysroot.h"

namespace hvx::nic {

// Interface types of the adapter list (the numbers of the interface-type registry).
enum InterfaceType : uint32_t {
  kIfTypeUnknown = 0,    // the type could not be read
  kIfTypeOther = 1,
  kIfTypeEthernet = 6,
  kIfTypePpp = 23,
  kIfTypeLoopback = 24,
  kIfTypeWireless = 71,
  kIfTypeTunnel = 131,
};

// Operational states 0-5 of the adapter list; -1 when unknown.
enum OperStatus : int32_t {
  kOperNonOperational = 0,
  kOperUnreachable = 1,
  kOperDisconnected = 2,
  kOperConnecting = 3,
  kOperConnected = 4,
  kOperOperational = 5,
};

struct Adapter {
  std::string name;           // the Linux interface name ("eth0", "lo")
  int32_t ifIndex = 0;        // 0 when unknown
  std::string mac;            // "00-1A-2B-3C-4D-5E", "" when the interface has no hardware address
  uint32_t type = kIfTypeUnknown;
  uint32_t speedMbps = 0;     // 0 when the link reports none
  int32_t adminStatus = -1;   // 1 up, 0 down, -1 unknown
  int32_t operStatus = -1;    // OperStatus, -1 unknown
  std::string ipv4;           // first IPv4 address, "" when none
  std::string netmask;
};

// The counters of one interface in the order the library reports them: octets, unicast and
// non-unicast packets, discards, errors and unknown-protocol packets received, then octets,
// unicast and non-unicast packets, discards and errors sent. Each wraps at 32 bits.
using AdapterCounters = std::array<uint32_t, 11>;

// Every interface once, ordered by interface index. `addresses` is the system's address list,
// or nullopt when it could not be read.
std::vector<Adapter> readAdapters(const platform::SysRoot& root,
                                  const std::optional<std::vector<InterfaceAddress>>& addresses);

// nullopt when the interface's statistics cannot be read (for example, it has gone).
std::optional<AdapterCounters> readCounters(const platform::SysRoot& root, const std::string& name);

}  // namespace hvx::nic
