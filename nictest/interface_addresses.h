#pragma once
// The interfaces and IPv4 addresses the system reports (getifaddrs), behind an interface so
// tests can describe a machine of their own.
#include <optional>
#include <string>
#include <vector>

namespace hvx::nic {

// One entry of the system's list: an interface, with an IPv4 address when it carries one.
// An interface appears once per address and once more without one.
struct InterfaceAddress {
  std::string name;
  unsigned flags = 0;    // IFF_* bits
  int index = 0;         // interface index where the entry tells it, else 0
  std::string ipv4;      // dotted, "" when this entry is no IPv4 address
  std::string netmask;   // dotted, "" when unknown
};

class InterfaceAddressSource {
 public:
  virtual ~InterfaceAddressSource() = default;
  // nullopt when the system refuses to list its interfaces.
  virtual std::optional<std::vector<InterfaceAddress>> read() const = 0;
};

class SystemInterfaceAddresses final : public InterfaceAddressSource {
 public:
  std::optional<std::vector<InterfaceAddress>> read() const override;
};

}  // namespace hvx::nic
