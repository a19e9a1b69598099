#pragma once
// The hardware questions the program's pages and pickers ask about this computer: the drive
// letters of one kind, the network adapters with their names and kinds, and the cores of a
// processor package. One instance is kept for the whole run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sysroot.h"
#include "runtime/export.h"
#include "testlib/model/variant.h"

namespace hvxtest {

class HVX_EXPORT CHardwareConfig {
 public:
  // Opens the network-adapter library's process-wide adapter list; the list is shared (its
  // opening is counted), so this instance's end never closes it under another user.
  // `drivesRoot` is the system tree the drive letters and the adapters' devices are read
  // from; null means the process-wide one at each call.
  explicit CHardwareConfig(const hvx::platform::SysRoot* drivesRoot = nullptr);
  // Closes the adapter list once, whether or not the open succeeded.
  ~CHardwareConfig();
  CHardwareConfig(const CHardwareConfig&) = delete;
  CHardwareConfig& operator=(const CHardwareConfig&) = delete;

  // lResult := bit mask (bit 0 = A:) of the present drive letters whose drive type is lType
  // (2 removable, 3 fixed, 5 CD/DVD; other types give 0 here).
  void GetDrives(int32_t lType, int32_t& lResult) const;
  // lCount := the number of adapters; True only when the library answered success. On
  // failure lCount is 0.
  bool GetNetCardsCount(int32_t& lCount) const;
  // One bare name and one kind (1 Ethernet, 2 loopback, 0 other) per adapter, from index 0;
  // both arrays are sized to the adapter count. A name or kind the library cannot give is
  // "Unknown" or 0 and makes the result False. When the count itself fails, bstrNames
  // becomes one empty entry, lTypes is left alone and the result is False.
  Variant GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) const;
  // lCount := cores per processor package, from the hardware-description library.
  void GetCoresCount(int32_t& lCount) const;
  // True when the adapter at `index` is up (enabled) and has an IPv4 address: one a test can
  // reach something through.
  bool IsNetCardUsable(int32_t index) const;
  // True when the adapter at `index` is one the Network page lists: an interface with a
  // device of its own (platform::isNetworkAdapterDevice), not loopback or a virtual one.
  bool IsNetCardListed(int32_t index) const;

 private:
  const hvx::platform::SysRoot* drivesRoot_;
  bool listOpened_ = false;   // HVXNetOpen was reached, so HVXNetClose is owed
};

}  // namespace hvxtest
