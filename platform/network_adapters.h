#pragma once
// Which network interfaces count as the computer's network adapters: the one rule that the
// Network page's list and a batch's network tests share.
#include <string>

#include "platform/sysroot.h"

namespace hvx::platform {

// True when the interface `name` has a device of its own (/sys/class/net/<name>/device): a
// card or a USB adapter. Loopback, bridges, tunnels and the kernel's virtual interfaces
// (ifb, veth, dummy) have none and are not adapters the computer has.
bool isNetworkAdapterDevice(const SysRoot& root, const std::string& name);

}  // namespace hvx::platform
