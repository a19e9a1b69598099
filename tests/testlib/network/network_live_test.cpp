// The hardware queries and the network-adapter tester with the real adapter library on this
// machine. Echoes go to the loopback interface only.
#include <dlfcn.h>
#include <ifaddrs.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nictest/nic_records.h"
#include "platform/fakes/scripted_message_pump.h"
#include "testlib/engine/test_main.h"
#include "testlib/hwconfig/hardware_config.h"
#include "testlib/testers/network/network_adapter.h"
#include "tests/support/one_state.h"
#include "tests/testlib/network/event_journal.h"

namespace hvxtest {
namespace {

using testing::Comment;
using testing::Completion;
using testing::Overall;
using testing::Status;
using Lines = std::vector<std::string>;

// The interfaces /sys/class/net lists, sorted. Interfaces come and go at any moment (a
// container started, a link renamed), so each test reads the kernel's view before and after
// the program's and compares only a reading the two enclose.
std::vector<std::string> SysClassNet() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The program's list: the names and types of the network cards.
struct NetCards {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  bool answered = false;
};

NetCards netCards() {
  const CHardwareConfig config;
  NetCards cards;
  int32_t count = 0;
  cards.answered = config.GetNetCardsCount(count) && config.GetNetCards(cards.names, cards.types) == Variant(true) &&
                   cards.names.size() == static_cast<size_t>(count);
  return cards;
}

TEST(LiveHardwareConfig, EveryInterfaceIsListedUnderItsNameAndLoopbackAsLoopback) {
  const auto state = hvx::testsupport::readOneState(netCards, SysClassNet);
  if (!state) GTEST_SKIP() << hvx::testsupport::kMachineKeptChanging;
  const NetCards& cards = state->program;
  ASSERT_TRUE(cards.answered);
  for (const std::string& name : state->other) {
    SCOPED_TRACE(name);
    const auto at = std::find(cards.names.begin(), cards.names.end(), name);
    ASSERT_NE(at, cards.names.end());
    const int32_t type = cards.types[static_cast<size_t>(at - cards.names.begin())];
    if (name == "lo") EXPECT_EQ(type, 2);
    else EXPECT_NE(type, 2);
  }
}

// What the kernel says of each interface: up, and with an IPv4 address (interface flags and
// getifaddrs), by name.
std::map<std::string, std::pair<bool, bool>> upWithAddress() {
  std::set<std::string> withAddress;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
      if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) withAddress.insert(entry->ifa_name);
    ::freeifaddrs(list);
  }
  std::map<std::string, std::pair<bool, bool>> interfaces;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (const std::string& name : SysClassNet()) {
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
    interfaces[name] = {up, withAddress.count(name) != 0};
  }
  if (fd >= 0) ::close(fd);
  return interfaces;
}

// Checked against the kernel's own view: the interface flags and getifaddrs.
TEST(LiveHardwareConfig, UsableAdaptersAreThoseUpWithAnAddress) {
  const auto readUsable = [] {
    const CHardwareConfig config;
    std::vector<std::string> names;
    std::vector<int32_t> types;
    config.GetNetCards(names, types);
    std::vector<std::pair<std::string, bool>> usable;
    for (size_t i = 0; i < names.size(); ++i) usable.emplace_back(names[i], config.IsNetCardUsable(static_cast<int32_t>(i)));
    EXPECT_FALSE(config.IsNetCardUsable(-1));
    EXPECT_FALSE(config.IsNetCardUsable(static_cast<int32_t>(names.size())));
    return usable;
  };
  const auto state = hvx::testsupport::readOneState(readUsable, upWithAddress);
  if (!state) GTEST_SKIP() << hvx::testsupport::kMachineKeptChanging;
  for (const auto& [name, usable] : state->program) {
    SCOPED_TRACE(name);
    const auto kernel = state->other.find(name);
    ASSERT_NE(kernel, state->other.end()) << "not in /sys/class/net";
    EXPECT_EQ(usable, kernel->second.first && kernel->second.second);
  }
}

// The loaded copy of the adapter library, the one the queries and the tester use.
class LiveLibrary {
 public:
  LiveLibrary() {
    const char* bin = std::getenv("HVX_BIN_DIR");
    handle_ = ::dlopen((std::string(bin != nullptr ? bin : "") + "/libHalvexNICTest.so").c_str(), RTLD_NOW);
  }
  ~LiveLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  bool loaded() const { return handle_ != nullptr; }
  std::string firstAddress(int32_t index) const {
    auto getIpList = reinterpret_cast<int32_t (*)(uint32_t, IP_ADDR_STRING*)>(::dlsym(handle_, "HVXNetGetIPList"));
    IP_ADDR_STRING address{};
    if (getIpList == nullptr || getIpList(static_cast<uint32_t>(index), &address) != NET_RESULT_OK) return {};
    return std::string(address.IpAddress, strnlen(address.IpAddress, sizeof address.IpAddress));
  }

 private:
  void* handle_ = nullptr;
};

bool SocketPermitted(int type) {
  const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
bool IcmpEchoPermitted() { return SocketPermitted(SOCK_RAW) || SocketPermitted(SOCK_DGRAM); }

class LiveNetworkAdapter : public ::testing::Test {
 protected:
  LiveNetworkAdapter() : pumpScope_(pump) {
    InstallNetworkAdapterTester(TesterFactory::instance());
    engine = CTestMain::Create();
    engine->EventSink(&client);
  }

  // Index of the loopback interface in the adapter list, -1 when it is not there.
  static int32_t LoopbackIndex(const CHardwareConfig& config) {
    std::vector<std::string> names;
    std::vector<int32_t> types;
    config.GetNetCards(names, types);
    const auto at = std::find(names.begin(), names.end(), "lo");
    return at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
  }

  hvx::platform::fakes::ScriptedMessagePump pump;  // the one-second waits take no time here
  testing::Journal journal;
  testing::EngineRecorder client{journal};
  std::shared_ptr<CTestMain> engine;

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
};

TEST_F(LiveNetworkAdapter, PingsTheLoopbackThroughTheEngineWhileTheListIsShared) {
  if (!IcmpEchoPermitted()) GTEST_SKIP() << "neither ICMP datagram nor raw sockets are permitted here";
  auto first = std::make_unique<CHardwareConfig>();
  const CHardwareConfig second;
  const int32_t loopback = LoopbackIndex(second);
  ASSERT_GE(loopback, 0);
  LiveLibrary library;
  ASSERT_TRUE(library.loaded());
  ASSERT_EQ(library.firstAddress(loopback), "127.0.0.1");  // nothing leaves this machine
  // One holder of the list ends before the test: the list stays for the other.
  first.reset();

  std::string none;
  engine->AddNETCARDSTest(TEST_NETCARD_PING, 2, loopback, none, none, none, none);
  engine->ExecuteTests();

  EXPECT_EQ(journal.events(), (Lines{Status("Test Ping", "Ping no: 1", "", 50), Status("Test Ping", "Ping no: 2", "", 100),
                                     Completion("Test Ping on lo", TESTRES_OK), Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(pump.waits(), (std::vector<int32_t>{1000, 1000}));
}

// Exit codes of the child below.
constexpr int kAsExpected = 0;
constexpr int kNoNamespace = 77;      // no private network namespace can be made here
constexpr int kStillPrivileged = 20;  // raw sockets open although every capability was dropped
constexpr int kNoLoopback = 21;
constexpr int kWrongVerdict = 22;

bool WriteFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// In a network namespace of its own with only its loopback interface up, as a user without
// any privilege (every capability dropped, so no raw socket), whose group the system lets
// send datagram ICMP or not.
int PrepareUnprivilegedPrivateNetwork(bool datagramIcmpAllowed) {
  if (::unshare(CLONE_NEWNET) != 0) {
    const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return kNoNamespace;
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + uid + " 1");
    WriteFile("/proc/self/gid_map", "0 " + gid + " 1");
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq up{};
  std::strcpy(up.ifr_name, "lo");
  up.ifr_flags = IFF_UP | IFF_RUNNING;
  if (fd < 0 || ::ioctl(fd, SIOCSIFFLAGS, &up) != 0) return kNoNamespace;
  ::close(fd);
  const std::string group = std::to_string(::getgid());
  if (!WriteFile("/proc/sys/net/ipv4/ping_group_range", datagramIcmpAllowed ? group + " " + group : "1 0"))
    return kNoNamespace;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (::syscall(SYS_capset, &header, none) != 0) return kNoNamespace;
  if (SocketPermitted(SOCK_RAW)) return kStillPrivileged;
  return kAsExpected;
}

// A user without privilege pings the loopback through the engine and the real library: it
// passes where the system allows datagram ICMP, and says that ICMP needs permission where it
// allows neither kind of socket.
TEST_F(LiveNetworkAdapter, AnUnprivilegedUserPingsWhereDatagramIcmpIsAllowed) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "datagram ICMP allowed" : "no ICMP allowed");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int prepared = PrepareUnprivilegedPrivateNetwork(allowed);
      if (prepared != kAsExpected) ::_exit(prepared);
      const CHardwareConfig config;
      const int32_t loopback = LoopbackIndex(config);
      if (loopback < 0) ::_exit(kNoLoopback);
      std::string none;
      engine->AddNETCARDSTest(TEST_NETCARD_PING, 1, loopback, none, none, none, none);
      engine->ExecuteTests();
      const EnumTestResult result = engine->Tests()->ItemByIdx(1)->result();
      bool saysPermission = false;
      for (const std::string& line : journal.events())
        saysPermission = saysPermission || line.find("needs permission") != std::string::npos;
      const bool asExpected = allowed ? result == TESTRES_OK : result == TESTRES_ERROR && saysPermission;
      ::_exit(asExpected ? kAsExpected : kWrongVerdict);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no private network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), kAsExpected) << "exit codes: see the constants above";
  }
}

TEST_F(LiveNetworkAdapter, AnAdapterOutsideTheListHasNoAddressToPing) {
  const CHardwareConfig config;
  int32_t count = 0;
  ASSERT_TRUE(config.GetNetCardsCount(count));
  std::string none;
  engine->AddNETCARDSTest(TEST_NETCARD_PING, 2, count, none, none, none, none);
  engine->ExecuteTests();
  // No name to give: the failure names the adapter by its place in the list, from 1.
  const std::string name = "Test Ping on adapter " + std::to_string(count + 1);
  const std::string text = name + " error : Cannot get the IP address";
  EXPECT_EQ(journal.events(), (Lines{Status(name, "", text, -1), Comment(text), Completion(name, TESTRES_ERROR),
                                     Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
}

}  // namespace
}  // namespace hvxtest
