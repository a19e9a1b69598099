/*
 * Reads the system's interface list with getifaddrs into InterfaceAddress entries, one per list
 * entry, copying each name and flag set. It returns nullopt when the system refuses the list.
 */
#include "nictest/interface_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace hvx::nic {
namespace {

std::string dotted(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> SystemInterfaceAddresses::read() const {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) return std::nullopt;
  std::vector<InterfaceAddress> entries;
  for (const ifaddrs* entry = head; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    InterfaceAddress item;
    item.name = entry->ifa_name;
    item.flags = entry->ifa_flags;
    // Link-layer entries give only the index; IPv4 entries give address and mask; entries of any
    // other family keep just name and flags.
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
      item.index = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr)->sll_ifindex;
    } else if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
      item.ipv4 = dotted(entry->ifa_addr);
      item.netmask = dotted(entry->ifa_netmask);
    }
    entries.push_back(std::move(item));
  }
  freeifaddrs(head);
  return entries;
}

}  // namespace hvx::nic
