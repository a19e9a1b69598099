// The hardware queries on a fixture machine: a desktop's drives, a six-core processor package
// and three network adapters, read through the real hardware-description and adapter
// libraries; and the answers when the adapter list cannot be had.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sysroot.h"
#include "runtime/error.h"
#include "runtime/native_binding.h"
#include "testlib/hwconfig/hardware_config.h"

namespace hvxtest {
namespace {

namespace fs = std::filesystem;

std::string Fixtures() {
  const char* dir = std::getenv("HVX_TEST_FIXTURES");
  return dir != nullptr ? dir : "";
}

// One machine made of three fixture trees: the desktop's drives, the processor topology of a
// six-core desktop and the network interfaces lo, eth0 and wlan0. Every library of the
// process reads it as its system tree.
class FixtureMachine : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = (fs::temp_directory_path() / ("hvx-hwconfig-" + std::to_string(::getpid()))).string();
    fs::remove_all(root_);
    const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::skip_existing;
    fs::copy(Fixtures() + "/platform/desktop", root_, options);
    fs::create_directories(root_ + "/sys/class/net");
    fs::copy(Fixtures() + "/nictest/sys/class/net", root_ + "/sys/class/net", options);
    // eth0 and wlan0 are cards with a device of their own; ifb0 is a virtual interface, down
    // and without an address, as the kernel makes for traffic shaping.
    fs::create_directories(root_ + "/sys/class/net/eth0/device");
    fs::create_directories(root_ + "/sys/class/net/wlan0/device");
    fs::copy(Fixtures() + "/nictest/sys/class/net/eth0", root_ + "/sys/class/net/ifb0", fs::copy_options::recursive);
    fs::remove_all(root_ + "/sys/class/net/ifb0/device");
    std::ofstream(root_ + "/sys/class/net/ifb0/ifindex") << "4\n";
    std::ofstream(root_ + "/sys/class/net/ifb0/operstate") << "down\n";
    std::ofstream(root_ + "/sys/class/net/ifb0/flags") << "0x82\n";
    std::ofstream(root_ + "/sys/class/net/ifb0/address") << "4e:a9:53:8a:8c:2e\n";
    fs::create_directories(root_ + "/sys/devices/system");
    fs::copy(Fixtures() + "/hwdesc/intel-desktop/root/sys/devices/system", root_ + "/sys/devices/system", options);
    ::setenv("HVX_SYSROOT", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }
  static const std::string& root() { return root_; }

 private:
  static inline std::string root_;
};

[[maybe_unused]] ::testing::Environment* const machine = ::testing::AddGlobalTestEnvironment(new FixtureMachine);

TEST(HardwareConfig, DrivesOfEachKind) {
  // A: floppy, C: D: E: on two disks, F: a USB stick, G: H: two DVD drives.
  struct Case {
    int32_t type;
    int32_t mask;
  };
  const Case cases[] = {{2, 0b100001}, {3, 0b11100}, {5, 0b11000000}, {4, 0}, {6, 0}, {1, 0}, {0, 0}, {-1, 0}};
  const hvx::platform::SysRoot desktop(Fixtures() + "/platform/desktop");
  const CHardwareConfig onDesktop(&desktop);
  const CHardwareConfig onSystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int32_t mask = -7;
    onDesktop.GetDrives(c.type, mask);
    EXPECT_EQ(mask, c.mask);
    mask = -7;
    onSystem.GetDrives(c.type, mask);
    EXPECT_EQ(mask, c.mask);
  }
}

TEST(HardwareConfig, CoresOfOnePackage) {
  const CHardwareConfig config;
  int32_t cores = 0;
  config.GetCoresCount(cores);
  EXPECT_EQ(cores, 6);
}

TEST(HardwareConfig, NetworkAdaptersWithBareNamesAndTheirKinds) {
  const CHardwareConfig config;
  int32_t count = -1;
  ASSERT_TRUE(config.GetNetCardsCount(count));
  // Interfaces the live machine reports beside the fixture's may be listed too.
  ASSERT_GE(count, 3);
  std::vector<std::string> names(1, "stale");  // sized by the answer, not by the caller
  std::vector<int32_t> types;
  config.GetNetCards(names, types);
  ASSERT_EQ(names.size(), static_cast<size_t>(count));
  ASSERT_EQ(types.size(), static_cast<size_t>(count));
  struct Want {
    std::string name;
    int32_t type;
  };
  for (const Want& want : {Want{"lo", 2}, Want{"eth0", 1}, Want{"wlan0", 0}}) {
    SCOPED_TRACE(want.name);
    const auto at = std::find(names.begin(), names.end(), want.name);
    ASSERT_NE(at, names.end());
    EXPECT_EQ(types[static_cast<size_t>(at - names.begin())], want.type);
  }
  // The fixture's interfaces come in the order of their interface numbers: lo 1, eth0 2, wlan0 3.
  const auto position = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(position("lo"), position("eth0"));
  EXPECT_LT(position("eth0"), position("wlan0"));
}

// The adapters the Network page lists, the ones with a device of their own, are the ones a
// batch tests: not loopback, not a virtual interface such as ifb0.
TEST(HardwareConfig, ListedAdaptersAreTheOnesWithADevice) {
  const CHardwareConfig config;
  std::vector<std::string> names;
  std::vector<int32_t> types;
  config.GetNetCards(names, types);
  struct Want {
    std::string name;
    bool listed;
  };
  for (const Want& want : {Want{"lo", false}, Want{"eth0", true}, Want{"wlan0", true}, Want{"ifb0", false}}) {
    SCOPED_TRACE(want.name);
    const auto at = std::find(names.begin(), names.end(), want.name);
    ASSERT_NE(at, names.end());
    EXPECT_EQ(config.IsNetCardListed(static_cast<int32_t>(at - names.begin())), want.listed);
  }
  EXPECT_FALSE(config.IsNetCardListed(-1));
  EXPECT_FALSE(config.IsNetCardListed(static_cast<int32_t>(names.size())));
}

// The adapter library as the test reaches it directly: the same loaded copy the queries use.
void* AdapterLibrary() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  return ::dlopen((std::string(bin != nullptr ? bin : "") + "/libHalvexNICTest.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
}

TEST(HardwareConfig, TheFirstToEndLeavesTheListToTheOthers) {
  auto first = std::make_unique<CHardwareConfig>();
  auto second = std::make_unique<CHardwareConfig>();
  int32_t before = 0;
  ASSERT_TRUE(second->GetNetCardsCount(before));
  first.reset();
  int32_t after = 0;
  EXPECT_TRUE(second->GetNetCardsCount(after));
  EXPECT_EQ(after, before);
  second.reset();

  // With no instance left the list is closed.
  void* library = AdapterLibrary();
  ASSERT_NE(library, nullptr);
  auto getCount = reinterpret_cast<int32_t (*)(int32_t*)>(::dlsym(library, "HVXNetGetCount"));
  ASSERT_NE(getCount, nullptr);
  int32_t count = -1;
  EXPECT_EQ(getCount(&count), 2);
  EXPECT_EQ(count, 0);
  ::dlclose(library);
}

class HardwareConfigWithoutList : public ::testing::Test {
 protected:
  ~HardwareConfigWithoutList() override { hvx::NativeLibrary::clearOverrides(); }
};

TEST_F(HardwareConfigWithoutList, CountFailsAndNamesBecomeOneEmptyEntry) {
  hvx::NativeLibrary::overridePath("HalvexNICTest", FAKE_NIC_DOWN_PATH);
  void* fake = ::dlopen(FAKE_NIC_DOWN_PATH, RTLD_NOW);
  ASSERT_NE(fake, nullptr);
  const auto opens = reinterpret_cast<int (*)()>(::dlsym(fake, "FakeNicDown_Opens"));
  const auto closes = reinterpret_cast<int (*)()>(::dlsym(fake, "FakeNicDown_Closes"));
  {
    const CHardwareConfig config;
    EXPECT_EQ(opens(), 1);
    int32_t count = -1;
    EXPECT_FALSE(config.GetNetCardsCount(count));
    EXPECT_EQ(count, 0);
    std::vector<std::string> names{"a", "b", "c"};
    std::vector<int32_t> types{7, 8};
    const Variant result = config.GetNetCards(names, types);
    EXPECT_EQ(result, Variant(false));
    EXPECT_EQ(names, std::vector<std::string>{""});
    EXPECT_EQ(types, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(closes(), 0);
  }
  // Closed once although the open failed.
  EXPECT_EQ(closes(), 1);
  ::dlclose(fake);
}

TEST_F(HardwareConfigWithoutList, MissingLibraryShowsInTheQueries) {
  hvx::NativeLibrary::overridePath("HalvexNICTest", FixtureMachine::root() + "/libNoSuchLibrary.so");
  const CHardwareConfig config;  // made all the same
  int32_t count = -1;
  try {
    config.GetNetCardsCount(count);
    ADD_FAILURE() << "no error raised";
  } catch (const hvx::RuntimeError& error) {
    EXPECT_EQ(error.number(), 53);
    EXPECT_EQ(error.description(), "File not found: HalvexNICTest");
  }
}

}  // namespace
}  // namespace hvxtest
