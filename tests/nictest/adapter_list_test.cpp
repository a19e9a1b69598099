// The adapter list from a /sys/class/net tree and a fake address list, its queries, and the
// live machine.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "nictest/adapter_list.h"
#include "tests/support/one_state.h"

namespace hvx::nic {
namespace {

namespace fs = std::filesystem;

// A nullopt entries stands for a failed getifaddrs, as in the refusing case below; an empty vector
// would mean a machine with no addresses.
class FakeAddresses final : public InterfaceAddressSource {
 public:
  std::optional<std::vector<InterfaceAddress>> entries;
  std::optional<std::vector<InterfaceAddress>> read() const override { return entries; }
};

// The machine the fixture describes: lo, eth0 (with a second, labelled address) and wlan0
// (no IPv4 address), as getifaddrs would list them.
FakeAddresses fixtureAddresses() {
  // The entries with an index and no address describe the interfaces, and those with index 0 carry
  // addresses. "eth0:1" is an address label and must not become an adapter of its own.
  FakeAddresses fake;
  fake.entries = std::vector<InterfaceAddress>{
      {"lo", 0x49, 1, "", ""},
      {"eth0", 0x1043, 2, "", ""},
      {"wlan0", 0x1003, 3, "", ""},
      {"lo", 0x49, 0, "127.0.0.1", "255.0.0.0"},
      {"eth0", 0x1043, 0, "192.168.1.20", "255.255.255.0"},
      {"eth0:1", 0x1043, 0, "10.0.0.5", "255.0.0.0"},
  };
  return fake;
}

// HVX_TEST_FIXTURES wins when it is set and not empty; otherwise the build's fallback folder is
// used.
std::string fixtureRoot() {
  const char* fixtures = std::getenv("HVX_TEST_FIXTURES");
  return std::string(fixtures != nullptr && *fixtures != '\0' ? fixtures : HVX_FIXTURES_FALLBACK) + "/nictest";
}

TEST(AdapterRead, FixtureMachineIsListedOnceEachByInterfaceIndex) {
  const platform::SysRoot root(fixtureRoot());
  const auto adapters = readAdapters(root, fixtureAddresses().entries);
  ASSERT_EQ(adapters.size(), 3u) << "no adapter for an address label or a plain file";

  const Adapter& lo = adapters[0];
  EXPECT_EQ(lo.name, "lo");
  EXPECT_EQ(lo.ifIndex, 1);
  EXPECT_EQ(lo.type, 24u);
  EXPECT_EQ(lo.mac, "");
  EXPECT_EQ(lo.speedMbps, 0u);
  EXPECT_EQ(lo.adminStatus, 1);
  EXPECT_EQ(lo.operStatus, kOperOperational) << "state unknown, but up and running";
  EXPECT_EQ(lo.ipv4, "127.0.0.1");

  const Adapter& eth = adapters[1];
  EXPECT_EQ(eth.name, "eth0");
  EXPECT_EQ(eth.type, 6u);
  EXPECT_EQ(eth.mac, "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(eth.speedMbps, 1000u);
  EXPECT_EQ(eth.operStatus, kOperOperational);
  EXPECT_EQ(eth.ipv4, "192.168.1.20") << "the first address, not the label's";
  EXPECT_EQ(eth.netmask, "255.255.255.0");

  const Adapter& wlan = adapters[2];
  EXPECT_EQ(wlan.name, "wlan0");
  EXPECT_EQ(wlan.type, 71u);
  EXPECT_EQ(wlan.mac, "A0-B1-C2-D3-E4-F5");
  EXPECT_EQ(wlan.operStatus, kOperConnecting);
  EXPECT_EQ(wlan.ipv4, "");
}

TEST(AdapterRead, CountersInOrderAndWrappedAt32Bits) {
  const platform::SysRoot root(fixtureRoot());
  const auto counters = readCounters(root, "eth0");
  ASSERT_TRUE(counters);
  // 5000000000 received bytes do not fit in 32 bits and are expected wrapped: 5000000000 -
  // 4294967296 = 705032704.
  const AdapterCounters expected{static_cast<uint32_t>(5000000000ULL), 1000, 200, 3, 4, 0, 900, 800, 0, 5, 6};
  EXPECT_EQ(*counters, expected);
  // An interface with no statistics folder gives no counters at all, not zeros.
  EXPECT_FALSE(readCounters(root, "eth9"));
}

// A small tree of the test's own for the cases the fixture machine does not show.
class ScratchTree : public ::testing::Test {
 protected:
  // The folder is named after the process and the test so concurrent runs never share a tree, and
  // it is cleared first in case an earlier run left one behind.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("nictest-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void file(const std::string& interface, const std::string& name, const std::string& text) {
    const fs::path path = dir / "sys/class/net" / interface / name;
    fs::create_directories(path.parent_path());
    // Each file ends in a newline, as sysfs files do.
    std::ofstream(path) << text << "\n";
  }
  fs::path dir;
};

// Counters from a hostile tree: the most negative number a file can hold does not overflow
// the received-packets difference; negative counts read as none.
TEST_F(ScratchTree, HostileCountersDoNotOverflow) {
  // Every counter holds the most negative 64-bit value except multicast, which holds the most
  // positive. Index 1 must then be 0, and after the two are swapped it must be 0xFFFFFFFF: the
  // result is held within 32 bits instead of overflowing.
  for (const char* counter : {"rx_bytes", "rx_packets", "tx_bytes", "tx_packets", "multicast"}) {
    file("eth0", std::string("statistics/") + counter, counter == std::string("multicast") ? "9223372036854775807" : "-9223372036854775808");
  }
  const platform::SysRoot root(dir.string());
  const auto counters = readCounters(root, "eth0");
  ASSERT_TRUE(counters);
  EXPECT_EQ((*counters)[1], 0u);
  EXPECT_EQ((*counters)[2], 0xFFFFFFFFu);
  file("eth0", "statistics/rx_packets", "9223372036854775807");
  file("eth0", "statistics/multicast", "-9223372036854775808");
  EXPECT_EQ((*readCounters(root, "eth0"))[1], 0xFFFFFFFFu);
}

// ib0 has a 20-byte hardware address and only its first eight bytes are expected (23 characters).
// The live test likewise compares only MACs of at most 23 characters.
TEST_F(ScratchTree, StatesTypesAndLongAddresses) {
  file("ib0", "type", "32");
  file("ib0", "addr_len", "20");
  file("ib0", "address", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:1b:2c");
  file("ib0", "flags", "0x1003");
  file("ib0", "operstate", "down");
  file("tun0", "type", "65534");
  file("tun0", "addr_len", "0");
  file("tun0", "address", "");
  file("tun0", "flags", "0x1090");
  file("tun0", "operstate", "unknown");
  // odd0 has only a flags file, so neither its type nor its state can be read.
  file("odd0", "flags", "0x1002");
  const platform::SysRoot root(dir.string());
  const auto adapters = readAdapters(root, std::nullopt);
  ASSERT_EQ(adapters.size(), 3u);
  std::map<std::string, Adapter> byName;
  for (const Adapter& a : adapters) byName[a.name] = a;

  EXPECT_EQ(byName["ib0"].mac, "80-00-02-08-FE-80-00-00") << "cut to what the text can hold";
  EXPECT_EQ(byName["ib0"].type, kIfTypeOther);
  EXPECT_EQ(byName["ib0"].operStatus, kOperDisconnected) << "up, but no link";
  EXPECT_EQ(byName["tun0"].type, kIfTypeTunnel);
  EXPECT_EQ(byName["tun0"].mac, "");
  EXPECT_EQ(byName["tun0"].adminStatus, 0);
  EXPECT_EQ(byName["tun0"].operStatus, kOperNonOperational);
  EXPECT_EQ(byName["odd0"].type, kIfTypeUnknown);
  EXPECT_EQ(byName["odd0"].operStatus, -1);

  // With no address list the adapters still come from the tree, so open succeeds.
  FakeAddresses none;
  AdapterList list(&root, none);
  ASSERT_EQ(list.open(), NET_RESULT_OK);
  uint32_t odd = 0;
  while (odd < adapters.size() && adapters[odd].name != "odd0") ++odd;
  int32_t number = 77;
  char text[16] = "untouched";
  // A failed getType leaves both outputs as they were, while a failed getStatus writes 0 and
  // "Error".
  EXPECT_EQ(list.getType(odd, &number, text), NET_RESULT_FAIL) << "a type that cannot be read";
  EXPECT_EQ(number, 77);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(list.getStatus(odd, &number, text), NET_RESULT_FAIL);
  EXPECT_EQ(number, 0);
  EXPECT_STREQ(text, "Error");
  list.close();
}

class FixtureList : public ::testing::Test {
 protected:
  // The members are declared in this order so root and addresses are built before list, which is
  // given a pointer to the first and a reference to the second.
  const platform::SysRoot root{fixtureRoot()};
  FakeAddresses addresses = fixtureAddresses();
  AdapterList list{&root, addresses};
};

// Starting count at 9 shows that a refused getCount still writes 0.
TEST_F(FixtureList, CountOnlyWhileOpenAndOpeningsAreCounted) {
  int32_t count = 9;
  EXPECT_EQ(list.getCount(&count), NET_RESULT_FAIL);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(list.open(), NET_RESULT_OK);
  ASSERT_EQ(list.open(), NET_RESULT_OK);   // a second user of the same list
  EXPECT_EQ(list.close(), NET_RESULT_OK);
  EXPECT_EQ(list.getCount(&count), NET_RESULT_OK) << "the first close must not take the list away";
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list.close(), NET_RESULT_OK);
  EXPECT_EQ(list.getCount(&count), NET_RESULT_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list.close(), NET_RESULT_OK) << "an extra close is harmless";
  EXPECT_EQ(list.openers(), 0);
}

TEST_F(FixtureList, QueriesAnswerPerAdapterAndRefuseIndexesPastTheEnd) {
  ASSERT_EQ(list.open(), NET_RESULT_OK);
  char name[kNetNameBuffer];
  ASSERT_EQ(list.getName(1, name), NET_RESULT_OK);
  EXPECT_STREQ(name, "eth0");
  std::memcpy(name, "keep", 5);
  // Index 3 is one past the three adapters; on failure the buffer is left as it was.
  EXPECT_EQ(list.getName(3, name), NET_RESULT_FAIL);
  EXPECT_STREQ(name, "keep");

  struct TypeCase { uint32_t index; int32_t number; const char* text; };
  // The fixture's interface types 24, 6 and 71 are expected to map to 2 Loopback, 1 Ethernet and 0
  // Other.
  for (const TypeCase& c : {TypeCase{0, 2, "Loopback"}, TypeCase{1, 1, "Ethernet"}, TypeCase{2, 0, "Other"}}) {
    int32_t number = -1;
    char text[kNetTypeTextBuffer] = {};
    EXPECT_EQ(list.getType(c.index, &number, text), NET_RESULT_OK);
    EXPECT_EQ(number, c.number);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(list.getType(c.index, &number, nullptr), NET_RESULT_OK) << "the text is optional";
  }

  // The buffer starts as "x" so the test can see that a refused getMac empties it.
  char mac[kNetMacBuffer] = "x";
  EXPECT_EQ(list.getMac(0, mac), NET_RESULT_FAIL) << "loopback has no hardware address";
  EXPECT_STREQ(mac, "");
  EXPECT_EQ(list.getMac(2, mac), NET_RESULT_OK);
  EXPECT_STREQ(mac, "A0-B1-C2-D3-E4-F5");

  int32_t speed = -1;
  EXPECT_EQ(list.getSpeed(1, &speed), NET_RESULT_OK);
  EXPECT_EQ(speed, 1000);

  // The 0xAB fill shows which fields a call writes: success zeroes Next and Context, and failure
  // leaves Next untouched.
  IP_ADDR_STRING ip;
  std::memset(&ip, 0xAB, sizeof ip);
  ASSERT_EQ(list.getIpList(1, &ip), NET_RESULT_OK);
  EXPECT_EQ(ip.Next, 0u);
  EXPECT_STREQ(ip.IpAddress, "192.168.1.20");
  EXPECT_STREQ(ip.IpMask, "255.255.255.0");
  EXPECT_EQ(ip.Context, 0u);
  std::memset(&ip, 0xAB, sizeof ip);
  EXPECT_EQ(list.getIpList(2, &ip), NET_RESULT_FAIL) << "wlan0 carries no IPv4 address";
  EXPECT_EQ(ip.Next, 0xABABABABu);

  int32_t number = -1;
  char state[kNetStateTextBuffer];
  // For eth0 the expected state is 1 Enabled and the status 5 Operational; wlan0 reports 3
  // Connecting.
  EXPECT_EQ(list.getState(1, &number, state), NET_RESULT_OK);
  EXPECT_EQ(number, 1);
  EXPECT_STREQ(state, "Enabled");
  char status[kNetStatusTextBuffer];
  EXPECT_EQ(list.getStatus(1, &number, status), NET_RESULT_OK);
  EXPECT_EQ(number, 5);
  EXPECT_STREQ(status, "Operational");
  EXPECT_EQ(list.getStatus(2, &number, status), NET_RESULT_OK);
  EXPECT_EQ(number, 3);
  EXPECT_STREQ(status, "Connecting");

  uint32_t counters[kNetCounterCount] = {};
  // These match readCounters for eth0: index 1 is 1000 and index 10 is 6.
  EXPECT_EQ(list.getDynamicInfo(1, counters), NET_RESULT_OK);
  EXPECT_EQ(counters[1], 1000u);
  EXPECT_EQ(counters[10], 6u);
  // Both the first index past the end and the largest uint32_t value must be refused.
  for (uint32_t past : {3u, 0xFFFFFFFFu}) {
    EXPECT_EQ(list.getSpeed(past, &speed), NET_RESULT_FAIL);
    EXPECT_EQ(list.getStatus(past, &number, status), NET_RESULT_FAIL);
    EXPECT_EQ(list.getDynamicInfo(past, counters), NET_RESULT_FAIL);
  }
  list.close();
}

TEST(AdapterListOpen, FailsWhenTheSystemListsNothing) {
  // The tree does not exist and the address source refuses, so no adapter can be found and open
  // fails.
  const platform::SysRoot empty((fs::temp_directory_path() / "nictest-no-such-root").string());
  FakeAddresses refusing;   // getifaddrs failed
  AdapterList list(&empty, refusing);
  EXPECT_EQ(list.open(), NET_RESULT_FAIL);
  int32_t count = 5;
  EXPECT_EQ(list.getCount(&count), NET_RESULT_FAIL);
  EXPECT_EQ(count, 0);
  list.close();
}

// The live machine: every interface of /sys/class/net once, loopback as type 24, each MAC and
// IPv4 address as the kernel reports it through other means.
std::string kernelIpv4(const std::string& name) {
  // SIOCGIFADDR on a datagram socket returns the interface's IPv4 address. The result is empty
  // when the socket cannot be made or the interface has no address. Copying at most IFNAMSIZ - 1
  // characters into the zeroed request keeps the name terminated.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  ifreq request{};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  std::string text;
  if (ioctl(fd, SIOCGIFADDR, &request) == 0) {
    text = inet_ntoa(reinterpret_cast<sockaddr_in*>(&request.ifr_addr)->sin_addr);
  }
  close(fd);
  return text;
}

// What the kernel says of each interface through other means than the library's: its index,
// MAC address and IPv4 address, by its name in /sys/class/net. Interfaces come and go and
// addresses are renewed at any moment (a container started, a lease renewed).
struct KernelInterface {
  unsigned index = 0;
  std::string mac;
  std::string ipv4;
  bool operator==(const KernelInterface&) const = default;
};

// Entries that are not directories are skipped. Each MAC gets colons turned into dashes and is
// upper-cased to match the library's text, and if_nametoindex gives 0 for a name that has just
// gone away.
std::map<std::string, KernelInterface> kernelInterfaces(const platform::SysRoot& live) {
  std::map<std::string, KernelInterface> interfaces;
  for (const std::string& name : live.list("/sys/class/net")) {
    if (!live.isDirectory("/sys/class/net/" + name)) continue;
    std::string mac = live.readLine("/sys/class/net/" + name + "/address").value_or("");
    for (char& ch : mac) ch = ch == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    interfaces[name] = {if_nametoindex(name.c_str()), mac, kernelIpv4(name)};
  }
  return interfaces;
}

// Both readings go through readOneState. When it yields no state the test is skipped rather than
// failed, since the machine's interfaces or addresses may change between reads.
TEST(AdapterLive, EveryInterfaceOnceWithItsAddresses) {
  const platform::SysRoot live("/");
  SystemInterfaceAddresses system;
  const auto state = testsupport::readOneState([&] { return readAdapters(live, system.read()); },
                                               [&] { return kernelInterfaces(live); });
  if (!state) GTEST_SKIP() << testsupport::kMachineKeptChanging;
  const auto& adapters = state->program;
  const auto& kernel = state->other;
  std::map<std::string, int> seen;
  for (const Adapter& a : adapters) ++seen[a.name];
  // seen[name] is 0 for an interface the library missed, so a missing or doubled interface both
  // fail.
  for (const auto& [name, facts] : kernel) EXPECT_EQ(seen[name], 1) << name;
  bool loopbackSeen = false;
  for (size_t i = 0; i < adapters.size(); ++i) {
    const Adapter& a = adapters[i];
    if (i > 0) {
      // The indexes must rise strictly, so two adapters sharing an index also fail.
      EXPECT_LT(adapters[i - 1].ifIndex, a.ifIndex) << "ordered by interface index";
    }
    const auto facts = kernel.find(a.name);
    ASSERT_NE(facts, kernel.end()) << a.name << " is not in /sys/class/net";
    EXPECT_EQ(static_cast<unsigned>(a.ifIndex), facts->second.index) << a.name;
    if (a.name == "lo") {
      loopbackSeen = true;
      EXPECT_EQ(a.type, 24u);
    }
    // Loopback is skipped because the library gives it no MAC, and longer addresses are skipped
    // because the library cuts them to 23 characters.
    if (a.type != kIfTypeLoopback && facts->second.mac.size() <= 23) {
      EXPECT_EQ(a.mac, facts->second.mac) << a.name;
    }
    EXPECT_EQ(a.ipv4, facts->second.ipv4) << a.name;
  }
  EXPECT_TRUE(loopbackSeen);
}

}  // namespace
}  // namespace hvx::nic
