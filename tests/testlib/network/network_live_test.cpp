// The hardware queries and the network-adapter tester with the real adapter library on this
// machine. Echoes go to the loopback interface only.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nictest/nic_records.h"
#include "platform/fakes/scripted_message_pump.h"
#include "testlib/engine/test_main.h"
#include "testlib/hwconfig/hardware_config.h"
#include "testlib/testers/network/network_adapter.h"
#include "tests/testlib/network/event_journal.h"

namespace hvxtest {
namespace {

using testing::Comment;
using testing::Completion;
using testing::Overall;
using testing::Status;
using Lines = std::vector<std::string>;

std::vector<std::string> SysClassNet() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net"))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  return names;
}

TEST(LiveHardwareConfig, EveryInterfaceIsListedUnderItsNameAndLoopbackAsLoopback) {
  const CHardwareConfig config;
  int32_t count = 0;
  ASSERT_TRUE(config.GetNetCardsCount(count));
  std::vector<std::string> names;
  std::vector<int32_t> types;
  EXPECT_EQ(config.GetNetCards(names, types), Variant(true));
  ASSERT_EQ(names.size(), static_cast<size_t>(count));
  for (const std::string& name : SysClassNet()) {
    SCOPED_TRACE(name);
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end());
    const int32_t type = types[static_cast<size_t>(at - names.begin())];
    if (name == "lo") EXPECT_EQ(type, 2);
    else EXPECT_NE(type, 2);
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

bool RawEchoPermitted() {
  const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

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
  if (!RawEchoPermitted()) GTEST_SKIP() << "raw ICMP sockets are not permitted here; the ping test needs one";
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

TEST_F(LiveNetworkAdapter, AnAdapterOutsideTheListHasNoAddressToPing) {
  const CHardwareConfig config;
  int32_t count = 0;
  ASSERT_TRUE(config.GetNetCardsCount(count));
  std::string none;
  engine->AddNETCARDSTest(TEST_NETCARD_PING, 2, count, none, none, none, none);
  engine->ExecuteTests();
  const std::string text = "Test Ping error : Cannot get the IP address";
  EXPECT_EQ(journal.events(), (Lines{Status("Test Ping", "", text, -1), Comment(text),
                                     Completion("Test Ping", TESTRES_ERROR), Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
}

}  // namespace
}  // namespace hvxtest
