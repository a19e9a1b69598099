// NETCARDS: the network adapters with a device of their own, each with the addresses,
// gateways and DHCP server of its own interface.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "platform/network_adapters.h"

namespace hvx::hwdesc {
namespace {

constexpr unsigned kRouteGateway = 0x2;   // RTF_GATEWAY

// The interface type the system speaks of, from the kernel's hardware type (ARPHRD_*).
// Wireless adapters are a type of their own with no name in the table: an empty text.
std::string interfaceTypeName(const platform::SysRoot& root, const std::string& name) {
  const auto type = root.readInteger("/sys/class/net/" + name + "/type");
  if (!type) return {};
  const std::string base = "/sys/class/net/" + name;
  switch (*type) {
    case 1: return root.exists(base + "/wireless") || root.exists(base + "/phy80211") ? "" : "Ethernet";
    case 4: return "Token Ring";
    case 256: return "Slip";
    case 512: return "PPP";
    case 772: return "Loopback";
    case 774: return "FDDI";
    default: return {};
  }
}

// "aa:bb:cc:dd:ee:ff" -> " 170 187 204 221 238 255".
std::string hardwareAddress(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i + 1 < text.size() + 1) {
    unsigned value = 0;
    if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) return {};
    out += " " + std::to_string(value);
    i += 3;
    if (i > text.size()) break;
  }
  return out;
}

std::string dottedFromRouteHex(const std::string& hex) {
  unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
  // /proc/net/route prints addresses as the number in memory order (little-endian here).
  return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." + std::to_string((value >> 16) & 0xFF) +
         "." + std::to_string((value >> 24) & 0xFF);
}

std::vector<std::string> gateways(const platform::SysRoot& root, const std::string& name) {
  std::vector<std::string> out;
  const auto table = root.readFile("/proc/net/route", 1u << 20);
  if (!table) return out;
  size_t at = table->find('\n');   // the header line
  while (at != std::string::npos && at + 1 < table->size()) {
    const size_t end = std::min(table->find('\n', at + 1), table->size());
    char iface[64] = {}, destination[16] = {}, gateway[16] = {}, flagText[16] = {};
    const std::string line = table->substr(at + 1, end - at - 1);
    at = end < table->size() ? end : std::string::npos;
    if (std::sscanf(line.c_str(), "%63s %15s %15s %15s", iface, destination, gateway, flagText) != 4) continue;
    // The flags are parsed with a range check: a hostile table cannot overflow them.
    unsigned flags = 0;
    const char* flagEnd = flagText + std::strlen(flagText);
    if (std::from_chars(flagText, flagEnd, flags, 16).ptr != flagEnd) continue;
    if (name != iface || (flags & kRouteGateway) == 0 || std::string(gateway) == "00000000") continue;
    const std::string text = dottedFromRouteHex(gateway);
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
  }
  return out;
}

std::string leaseValue(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  const size_t end = text.find_first_of("\n;", start);
  std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The DHCP server of an interface's current lease: systemd-networkd's or NetworkManager's
// lease files, else dhclient's (the last lease of the interface).
std::string dhcpServer(const platform::SysRoot& root, const std::string& name) {
  if (const auto index = root.readInteger("/sys/class/net/" + name + "/ifindex")) {
    if (const auto lease = root.readFile("/run/systemd/netif/leases/" + std::to_string(*index), 64 * 1024)) {
      if (std::string server = leaseValue(*lease, "SERVER_ADDRESS="); !server.empty()) return server;
    }
  }
  for (const std::string& file : root.list("/var/lib/NetworkManager")) {
    const std::string suffix = "-" + name + ".lease";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    if (const auto lease = root.readFile("/var/lib/NetworkManager/" + file, 64 * 1024)) {
      if (std::string server = leaseValue(*lease, "SERVER_ADDRESS="); !server.empty()) return server;
    }
  }
  for (const std::string& file : {"/var/lib/dhcp/dhclient." + name + ".leases", std::string("/var/lib/dhcp/dhclient.leases")}) {
    const auto leases = root.readFile(file, 1u << 20);
    if (!leases) continue;
    std::string server;
    size_t at = 0;
    while ((at = leases->find("lease {", at)) != std::string::npos) {
      const size_t end = leases->find('}', at);
      const std::string block = leases->substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (block.find("interface \"" + name + "\"") != std::string::npos) {
        if (std::string value = leaseValue(block, "option dhcp-server-identifier "); !value.empty()) server = value;
      }
      at = end == std::string::npos ? leases->size() : end;
    }
    if (!server.empty()) return server;
  }
  return {};
}

}  // namespace

void writeNetworkAdapters(const Description& description, int32_t index, const Machine& machine) {
  const platform::SysRoot& root = machine.root;
  std::vector<std::string> names;
  for (const std::string& name : root.list("/sys/class/net")) {
    if (platform::isNetworkAdapterDevice(root, name)) names.push_back(name);   // hardware, not lo or bridges
  }
  std::sort(names.begin(), names.end(), naturalLess);
  const std::vector<InterfaceAddress> addresses = names.empty() ? std::vector<InterfaceAddress>{}
                                                                : machine.devices.interfaceAddresses();
  ItemClass cards(description, "NETCARDS", index);
  int32_t count = 0;
  for (const std::string& name : names) {
    xmlNode* item = cards.beginItem("NETCARD", ++count);
    if (item == nullptr) continue;
    const auto device = resolveLink(root, "/sys/class/net/" + name + "/device");
    DeviceRecord record = device ? describeDevice(root, *device) : DeviceRecord{};
    const std::string product = record.name.empty() ? record.description : record.name;
    record.name = product.empty() ? name : product + " (" + name + ")";
    writeDeviceChildren(item, record);
    // Everything below belongs to this interface by its name, never by position.
    addText(item, "INTERFACE", interfaceTypeName(root, name));
    addIfPresent(item, "HARDWAREADDRESS", hardwareAddress(root.readLine("/sys/class/net/" + name + "/address").value_or("")));
    xml::NodePtr list = description.create("IPADDRLIST");
    for (const InterfaceAddress& address : addresses) {
      if (address.interface != name) continue;
      addText(list.get(), "IPADDRESS", address.address);
      addIfPresent(list.get(), "SUBNETMASK", address.mask);
    }
    // An adapter without an IPv4 address still has its list, holding the unspecified
    // address, as the system's adapter list gives it.
    if (list && list->children == nullptr) {
      addText(list.get(), "IPADDRESS", "0.0.0.0");
      addText(list.get(), "SUBNETMASK", "0.0.0.0");
    }
    if (list) xml::appendChild(item, list);
    const auto routes = gateways(root, name);
    if (!routes.empty()) {
      xmlNode* gatewayList = addElement(item, "GATEWAYLIST");
      for (const std::string& gateway : routes) addText(gatewayList, "GATEWAY", gateway);
    }
    addIfPresent(item, "DHCP", dhcpServer(root, name));
  }
  cards.finish("NETCARDSNO", count);
}

}  // namespace hvx::hwdesc
