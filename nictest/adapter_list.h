#pragma once
// The process-wide adapter list and the per-adapter queries of the library, with the result
// codes its callers test for (3 success, 2 failure, 8 end of an enumeration).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "nictest/adapter.h"
#include "nictest/interface_addresses.h"
#include "nictest/nic_records.h"
#include "platform/sysroot.h"

namespace hvx::nic {

class AdapterList {
 public:
  // `root` null means the process-wide SysRoot at the time the list is built.
  AdapterList(const platform::SysRoot* root, const InterfaceAddressSource& source)
      : root_(root), source_(source) {}

  // Counted: the first open builds the list, later opens share it; the last close frees it.
  int32_t open();
  int32_t close();
  int openers() const;

  int32_t getCount(int32_t* count) const;
  int32_t getName(uint32_t index, char* name) const;
  int32_t getMac(uint32_t index, char* mac) const;
  int32_t getType(uint32_t index, int32_t* type, char* text) const;
  int32_t getSpeed(uint32_t index, int32_t* megabits) const;
  int32_t getIpList(uint32_t index, IP_ADDR_STRING* address) const;
  int32_t getState(uint32_t index, int32_t* state, char* text) const;
  int32_t getStatus(uint32_t index, int32_t* status, char* text) const;
  int32_t getDynamicInfo(uint32_t index, uint32_t* counters) const;

 private:
  const platform::SysRoot& root() const { return root_ != nullptr ? *root_ : platform::SysRoot::system(); }
  const Adapter* find(uint32_t index) const;   // caller holds mutex_

  const platform::SysRoot* root_;
  const InterfaceAddressSource& source_;
  mutable std::mutex mutex_;
  int openers_ = 0;
  std::optional<std::vector<Adapter>> adapters_;   // nullopt while no list is built
};

// Copies `text` into a caller's buffer of `capacity` bytes, cut so the NUL always fits.
void copyText(char* buffer, size_t capacity, std::string_view text);

}  // namespace hvx::nic
