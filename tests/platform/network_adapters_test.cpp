// Which interfaces count as network adapters: the rule the Network page and a batch share.
#include "platform/network_adapters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using hvx::platform::SysRoot;

TEST(NetworkAdapterDevices, OnlyInterfacesWithADeviceOfTheirOwn) {
  const fs::path root = fs::temp_directory_path() / ("hvx-netdev-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path net = root / "sys/class/net";
  const fs::path devices = root / "sys/devices";
  // A card's device is a link into the device tree; a virtual interface has none.
  fs::create_directories(devices / "pci0000:00/0000:00:03.0");
  fs::create_directories(devices / "usb1/1-1");
  for (const char* name : {"eth0", "usb0", "lo", "ifb0", "br0", "veth1"}) fs::create_directories(net / name);
  fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:03.0", net / "eth0/device");
  fs::create_directory_symlink("../../../devices/usb1/1-1", net / "usb0/device");
  // A link that leads nowhere is no device.
  fs::create_directory_symlink("../../../devices/gone", net / "veth1/device");
  const SysRoot tree(root.string());
  const struct {
    const char* name;
    bool adapter;
  } cases[] = {{"eth0", true}, {"usb0", true}, {"lo", false}, {"ifb0", false}, {"br0", false}, {"veth1", false},
               {"missing", false}, {"", false}, {".", false}, {"..", false}, {"../net/eth0", false}};
  for (const auto& c : cases) EXPECT_EQ(hvx::platform::isNetworkAdapterDevice(tree, c.name), c.adapter) << c.name;
  fs::remove_all(root);
}
