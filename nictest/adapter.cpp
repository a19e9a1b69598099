#include "nictest/adapter.h"

#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

namespace hvx::nic {
namespace {

// Link-layer types of /sys/class/net/<name>/type.
constexpr long long kArpEther = 1;
constexpr long long kArpPpp = 512;
constexpr long long kArpLoopback = 772;
constexpr long long kArpIeee80211First = 801;   // 801-803: 802.11 with or without radio headers
constexpr long long kArpIeee80211Last = 803;
constexpr long long kArpTunnels[] = {768, 769, 776, 778, 823, 65534};

// A physical address longer than this is cut: the MAC text holds at most 23 characters.
constexpr size_t kMaxMacBytes = 8;

std::string netPath(const std::string& name, const char* file) {
  return "/sys/class/net/" + name + "/" + file;
}

bool isWireless(const platform::SysRoot& root, const std::string& name) {
  if (root.isDirectory(netPath(name, "wireless")) || root.readLink(netPath(name, "phy80211"))) return true;
  const auto uevent = root.readFile(netPath(name, "uevent"), 64 * 1024);
  return uevent && uevent->find("DEVTYPE=wlan") != std::string::npos;
}

uint32_t interfaceType(const platform::SysRoot& root, const std::string& name) {
  const auto arp = root.readInteger(netPath(name, "type"));
  if (!arp) return kIfTypeUnknown;
  if (*arp == kArpLoopback) return kIfTypeLoopback;
  if (*arp == kArpEther) return isWireless(root, name) ? kIfTypeWireless : kIfTypeEthernet;
  if (*arp >= kArpIeee80211First && *arp <= kArpIeee80211Last) return kIfTypeWireless;
  if (*arp == kArpPpp) return kIfTypePpp;
  if (std::find(std::begin(kArpTunnels), std::end(kArpTunnels), *arp) != std::end(kArpTunnels)) return kIfTypeTunnel;
  return kIfTypeOther;
}

// "00:1a:2b:3c:4d:5e" -> "00-1A-2B-3C-4D-5E"; "" for the loopback interface, which has no
// hardware address, and for interfaces whose address length is 0.
std::string macText(const platform::SysRoot& root, const std::string& name, uint32_t type) {
  if (type == kIfTypeLoopback) return {};
  const auto length = root.readInteger(netPath(name, "addr_len"));
  if (length && *length <= 0) return {};
  const auto address = root.readLine(netPath(name, "address"));
  if (!address || address->empty()) return {};
  std::string text;
  size_t bytes = 0;
  for (size_t i = 0; i < address->size(); ++i) {
    const char ch = (*address)[i];
    if (ch == ':') {
      if (++bytes == kMaxMacBytes) break;
      text.push_back('-');
    } else if (std::isxdigit(static_cast<unsigned char>(ch))) {
      text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    } else {
      return {};   // not an address we understand
    }
  }
  return text;
}

int32_t operStatus(const std::string& state, int32_t adminStatus, unsigned flags, bool flagsKnown) {
  const bool adminUp = adminStatus == 1;
  if (state == "up") return kOperOperational;
  if (state == "dormant") return kOperConnecting;
  if (state == "down" || state == "lowerlayerdown") return adminUp ? kOperDisconnected : kOperNonOperational;
  if (state == "notpresent" || state == "testing") return kOperNonOperational;
  if (state == "unknown" && flagsKnown) {
    // Interfaces without a link state of their own (loopback, tunnels) tell it by their flags.
    if (adminUp && (flags & IFF_RUNNING) != 0) return kOperOperational;
    return adminUp ? kOperDisconnected : kOperNonOperational;
  }
  return -1;
}

uint32_t wrap32(long long value) { return static_cast<uint32_t>(static_cast<unsigned long long>(value)); }

}  // namespace

std::vector<Adapter> readAdapters(const platform::SysRoot& root,
                                  const std::optional<std::vector<InterfaceAddress>>& addresses) {
  struct Known {
    unsigned flags = 0;
    bool flagsKnown = false;
    int index = 0;
    std::string ipv4, netmask;
    bool labelled = false;
  };
  std::map<std::string, Known> known;
  for (const std::string& name : root.list("/sys/class/net")) {
    if (root.isDirectory("/sys/class/net/" + name)) known[name];
  }
  if (addresses) {
    for (const InterfaceAddress& entry : *addresses) {
      // An address label ("eth0:1") belongs to its interface.
      const std::string name = entry.name.substr(0, entry.name.find(':'));
      Known& item = known[name];
      if (entry.name == name && !item.flagsKnown) {
        item.flags = entry.flags;
        item.flagsKnown = true;
      }
      if (entry.index > 0) item.index = entry.index;
      // The interface's own first address wins over a labelled one listed before it.
      const bool own = entry.name == name;
      if (!entry.ipv4.empty() && (item.ipv4.empty() || (own && item.labelled))) {
        item.ipv4 = entry.ipv4;
        item.netmask = entry.netmask;
        item.labelled = !own;
      }
    }
  }

  std::vector<Adapter> adapters;
  for (auto& [name, item] : known) {
    Adapter adapter;
    adapter.name = name;
    const auto index = root.readInteger(netPath(name, "ifindex"));
    adapter.ifIndex = index && *index > 0 && *index <= INT32_MAX ? static_cast<int32_t>(*index) : item.index;
    if (const auto flags = root.readInteger(netPath(name, "flags"))) {
      item.flags = static_cast<unsigned>(*flags);
      item.flagsKnown = true;
    }
    adapter.type = interfaceType(root, name);
    adapter.mac = macText(root, name, adapter.type);
    const auto speed = root.readInteger(netPath(name, "speed"));
    adapter.speedMbps = speed && *speed > 0 ? static_cast<uint32_t>(std::min<long long>(*speed, UINT32_MAX)) : 0;
    if (item.flagsKnown) adapter.adminStatus = (item.flags & IFF_UP) != 0 ? 1 : 0;
    adapter.operStatus = operStatus(root.readLine(netPath(name, "operstate")).value_or(""), adapter.adminStatus,
                                    item.flags, item.flagsKnown);
    adapter.ipv4 = item.ipv4;
    adapter.netmask = item.netmask;
    adapters.push_back(std::move(adapter));
  }
  // By interface index; interfaces whose index is unknown come last, by name.
  std::stable_sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
    const auto key = [](const Adapter& x) { return x.ifIndex > 0 ? x.ifIndex : INT32_MAX; };
    return key(a) < key(b);
  });
  return adapters;
}

std::optional<AdapterCounters> readCounters(const platform::SysRoot& root, const std::string& name) {
  const auto stat = [&](const char* counter) {
    return root.readInteger("/sys/class/net/" + name + "/statistics/" + counter);
  };
  const auto rxBytes = stat("rx_bytes");
  const auto rxPackets = stat("rx_packets");
  const auto txBytes = stat("tx_bytes");
  const auto txPackets = stat("tx_packets");
  if (!rxBytes || !rxPackets || !txBytes || !txPackets) return std::nullopt;
  // Counters are never negative; a file that says so is read as 0, so the difference below
  // cannot overflow.
  const long long multicast = std::max(0LL, stat("multicast").value_or(0));
  const long long received = std::max(0LL, *rxPackets);
  AdapterCounters counters{};
  counters[0] = wrap32(*rxBytes);
  counters[1] = wrap32(received > multicast ? received - multicast : 0);
  counters[2] = wrap32(multicast);
  counters[3] = wrap32(stat("rx_dropped").value_or(0));
  counters[4] = wrap32(stat("rx_errors").value_or(0));
  counters[5] = 0;   // Linux keeps no count of packets of unknown protocol
  counters[6] = wrap32(*txBytes);
  counters[7] = wrap32(*txPackets);   // Linux does not split sent packets by kind
  counters[8] = 0;
  counters[9] = wrap32(stat("tx_dropped").value_or(0));
  counters[10] = wrap32(stat("tx_errors").value_or(0));
  return counters;
}

}  // namespace hvx::nic
