// The Network page's adapter list over the real adapter library, on a fixture tree that holds
// loopback, the virtual interfaces ifb0 and ifb1 and one card with a device of its own: the
// Tests tab offers what every other list of adapters offers, the card alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "desk/main/hardware_configuration.h"
#include "desk/pages/page_host.h"
#include "fakes.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

namespace fs = std::filesystem;
using testing::FakeDescription;
using testing::FakeHandlers;
using testing::FakeSettings;

// One interface of the tree: its link type, number and state, and a device of its own or none.
void addInterface(const fs::path& net, const std::string& name, int type, int index, bool device) {
  const fs::path dir = net / name;
  testsupport::WriteFile((dir / "type").string(), std::to_string(type) + "\n");
  testsupport::WriteFile((dir / "ifindex").string(), std::to_string(index) + "\n");
  testsupport::WriteFile((dir / "flags").string(), "0x1002\n");   // down
  testsupport::WriteFile((dir / "operstate").string(), "down\n");
  testsupport::WriteFile((dir / "address").string(), "02:00:00:00:00:0" + std::to_string(index) + "\n");
  if (device) fs::create_directories(dir / "device");
}

// The tree every library of the process reads as its system tree, set before the adapter
// library reads anything.
class FixtureNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("hvx-offered-adapters");
    const fs::path net = fs::path(folder_->path()) / "sys" / "class" / "net";
    addInterface(net, "lo", 772, 1, false);
    addInterface(net, "ifb0", 1, 2, false);
    addInterface(net, "hvxcard0", 1, 3, true);
    addInterface(net, "ifb1", 1, 4, false);
    ::setenv("HVX_SYSROOT", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<testsupport::TempFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const network = ::testing::AddGlobalTestEnvironment(new FixtureNetwork);

TEST(OfferedAdapters, TheTestsTabOffersTheCardAloneNeverLoopbackOrAVirtualInterface) {
  CHardwareConfiguration facade(std::make_unique<LocalHardwareConfig>(), nullptr, [] { return "pc"; });
  PagesHardwareFacade hardware(facade);
  // The full list holds the tree's four interfaces (and whatever the live machine adds to it).
  const int32_t count = hardware.GetNetCardsCount();
  std::vector<std::string> names(static_cast<size_t>(std::max(count, 0)));
  std::vector<int32_t> types(names.size());
  hardware.GetNetCards(names, types);
  for (const char* name : {"lo", "ifb0", "ifb1", "hvxcard0"})
    ASSERT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  const auto card = std::find(names.begin(), names.end(), "hvxcard0") - names.begin();

  FakeSettings settings;
  FakeDescription description;
  FakeHandlers handlers;
  NullPageView view;
  PageHost host(HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, &view);
  host.PushPage(208);
  view.completeLoad();
  const std::vector<SelectOption> options = host.mcmbNetcard().options();
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].text, "hvxcard0");
  EXPECT_EQ(options[0].value, std::to_string(card)) << "the value keeps the card's place in the full list";
  EXPECT_EQ(host.mcmbNetcard().selectedIndex(), 0);
}

}  // namespace
}  // namespace hvx::desk
