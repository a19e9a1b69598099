#include "platform/network_adapters.h"

namespace hvx::platform {

bool isNetworkAdapterDevice(const SysRoot& root, const std::string& name) {
  // An interface name is one path component; anything else names no interface.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  return root.exists("/sys/class/net/" + name + "/device");
}

}  // namespace hvx::platform
