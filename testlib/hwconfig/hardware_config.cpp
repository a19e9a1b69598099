#include "testlib/hwconfig/hardware_config.h"

#include <exception>

#include "platform/drive_map.h"
#include "platform/network_adapters.h"
#include "runtime/native_binding.h"
#include "testlib/hwconfig/nic_library.h"

namespace hvxtest {

CHardwareConfig::CHardwareConfig(const hvx::platform::SysRoot* drivesRoot) : drivesRoot_(drivesRoot) {
  // The answer is not acted on: a list that could not be built shows later as failing
  // queries. A library that cannot be loaded does not stop the program from having this
  // object either; each query then raises the binding error itself.
  try {
    nic::Open();
    listOpened_ = true;
  } catch (const std::exception&) {
    listOpened_ = false;
  }
}

CHardwareConfig::~CHardwareConfig() {
  if (!listOpened_) return;
  try {
    nic::Close();
  } catch (...) {
    // Nothing may leave a destructor; the library was bound when the list was opened.
  }
}

void CHardwareConfig::GetDrives(int32_t lType, int32_t& lResult) const {
  const hvx::platform::SysRoot& root = drivesRoot_ != nullptr ? *drivesRoot_ : hvx::platform::SysRoot::system();
  const hvx::platform::DriveMap map = hvx::platform::DriveMap::build(root);
  uint32_t mask = 0;
  for (const hvx::platform::Drive& drive : map.drives()) {
    if (drive.index < 0 || drive.index > 25) continue;
    if (static_cast<int32_t>(drive.type) == lType) mask |= 1u << drive.index;
  }
  lResult = static_cast<int32_t>(mask);
}

bool CHardwareConfig::IsNetCardUsable(int32_t index) const {
  if (index < 0) return false;
  const auto at = static_cast<uint32_t>(index);
  int32_t state = 0;
  char stateText[nic::kTextBuffer] = {};
  if (nic::GetState(at, &state, stateText) != NET_RESULT_OK || state != 1) return false;
  IP_ADDR_STRING address{};
  if (nic::GetIPList(at, &address) != NET_RESULT_OK) return false;
  const std::string first = nic::TextOfBuffer(address.IpAddress, sizeof address.IpAddress);
  return !first.empty() && first != "0.0.0.0";
}

bool CHardwareConfig::IsNetCardListed(int32_t index) const {
  if (index < 0) return false;
  const nic::NameAnswer name = nic::QueryName(static_cast<uint32_t>(index));
  if (name.result != NET_RESULT_OK) return false;
  const hvx::platform::SysRoot& root = drivesRoot_ != nullptr ? *drivesRoot_ : hvx::platform::SysRoot::system();
  return hvx::platform::isNetworkAdapterDevice(root, name.name);
}

bool CHardwareConfig::GetNetCardsCount(int32_t& lCount) const {
  lCount = 0;
  if (nic::GetCount(&lCount) == NET_RESULT_OK) return true;
  lCount = 0;
  return false;
}

Variant CHardwareConfig::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) const {
  bool result = true;
  int32_t count = 0;
  if (!GetNetCardsCount(count)) {
    bstrNames.assign(1, std::string());
    return Variant(false);
  }
  // Both arrays hold exactly one entry per adapter, whatever size the caller gave them.
  const auto n = static_cast<size_t>(count > 0 ? count : 0);
  bstrNames.assign(n, std::string());
  lTypes.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const auto index = static_cast<uint32_t>(i);
    const nic::NameAnswer name = nic::QueryName(index);
    if (name.result == NET_RESULT_OK) {
      bstrNames[i] = name.name;
    } else {
      bstrNames[i] = "Unknown";
      result = false;
    }
    int32_t type = 0;
    char typeText[nic::kTextBuffer] = {};
    if (nic::GetType(index, &type, typeText) == NET_RESULT_OK) {
      lTypes[i] = type;
    } else {
      lTypes[i] = 0;
      result = false;
    }
  }
  return Variant(result);
}

void CHardwareConfig::GetCoresCount(int32_t& lCount) const {
  static const hvx::NativeFunction<int32_t()> numberOfCores("HalvexDisc", "HXHW_GetNumberOfCores");
  lCount = numberOfCores();
}

}  // namespace hvxtest
